// The class-info state: a dictionary of the unit's codes, its preset name and the values of
// every parameter of the global, input and output scopes.
//
// The parameter data is big-endian: for each element that has parameters, its scope, its element
// number and its parameter count (UInt32 each), then (parameter ID, Float32 bits) per parameter.
#include <cstring>
#include <vector>

#include "au_base.h"

namespace ausdk {

namespace {

// Converts a unit's parameters to and from the class-info dictionary. SaveState walks the scopes,
// appends a header and ID/value pairs for elements that have parameters, and hands over a new
// dictionary with the codes, the bytes and the preset name. RestoreState checks the codes before
// it changes anything, then walks the same byte layout and applies what the unit recognises. The
// two methods must agree on that layout and on the keys, so a change to one needs the matching
// change in the other.
void putBigEndian(std::vector<uint8_t>& out, UInt32 value)
{
    // The counter is signed on purpose: it has to go below zero to end the loop. 1.0f, with bits
    // 0x3F800000, is written as 3F 80 00 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Reads four bytes without a length check; the caller must know that they are there.
UInt32 getBigEndian(const uint8_t* in)
{
    // The bytes are widened before the shift because a plain int would overflow when a first byte
    // of 0x80 or more moves up 24 bits.
    return (UInt32(in[0]) << 24) | (UInt32(in[1]) << 16) | (UInt32(in[2]) << 8) | UInt32(in[3]);
}

void putNumber(CFMutableDictionaryRef dictionary, CFStringRef key, SInt32 value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(dictionary, key, number);
    // The dictionary has retained the number, so the reference from the create call is given back
    // here.
    CFRelease(number);
}

// False when the key is missing or not a number.
bool getNumber(CFDictionaryRef dictionary, CFStringRef key, SInt32& value)
{
    const void* number = CFDictionaryGetValue(dictionary, key);
    // The null test must come first, since a missing key has no type to ask for. A number is read
    // as 32-bit signed, which is why the codes are cast back to OSType before they are compared.
    return number && CFGetTypeID(number) == CFNumberGetTypeID() &&
           CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
}

constexpr SInt32 kStateVersion = 0;
// Three UInt32 fields: scope, element number and parameter count.
constexpr size_t kElementHeaderBytes = 12;
// A UInt32 ID followed by the four bytes of the Float32.
constexpr size_t kParameterBytes = 8;

}  // namespace

// On return the caller owns one reference to the dictionary in *state and must release it.
OSStatus AUBase::SaveState(CFPropertyListRef* state)
{
    const AudioComponentDescription description = GetComponentDescription();
    std::vector<uint8_t> data;
    for (UInt32 scope = kAudioUnitScope_Global; scope <= kAudioUnitScope_Output; ++scope) {
        for (UInt32 e = 0; e < scopes_[scope].ElementCount(); ++e) {
            const AUElement& element = *scopes_[scope].GetElement(e);
            // An element without parameters leaves no header at all; one with two parameters takes
            // 12 + 2 * 8 = 28 bytes.
            if (element.ParameterCount() == 0) continue;
            putBigEndian(data, scope);
            putBigEndian(data, e);
            putBigEndian(data, element.ParameterCount());
            // Parameter IDs double as indices here: they run from 0 to the count less one.
            for (UInt32 id = 0; id < element.ParameterCount(); ++id) {
                const float value = element.GetParameter(id);
                UInt32 bits;
                // Copying the bits keeps the value exact and avoids reading a float through an
                // integer pointer.
                std::memcpy(&bits, &value, sizeof bits);
                putBigEndian(data, id);
                putBigEndian(data, bits);
            }
        }
    }

    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    putNumber(dictionary, CFSTR("version"), kStateVersion);
    putNumber(dictionary, CFSTR("type"), static_cast<SInt32>(description.componentType));
    putNumber(dictionary, CFSTR("subtype"), static_cast<SInt32>(description.componentSubType));
    putNumber(dictionary, CFSTR("manufacturer"),
              static_cast<SInt32>(description.componentManufacturer));
    CFDataRef bytes =
        CFDataCreate(kCFAllocatorDefault, data.data(), static_cast<CFIndex>(data.size()));
    CFDictionarySetValue(dictionary, CFSTR("data"), bytes);
    CFRelease(bytes);
    // The name entry is present even when no preset name is set.
    CFDictionarySetValue(dictionary, CFSTR("name"), presetName_ ? presetName_ : CFSTR("Untitled"));
    *state = dictionary;
    return noErr;
}

// The early returns leave the unit untouched. Past them nothing is rolled back: a data block that
// is cut short still leaves its earlier values applied and the name replaced, and the error is
// returned at the end.
OSStatus AUBase::RestoreState(CFPropertyListRef state)
{
    if (!state || CFGetTypeID(state) != CFDictionaryGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    const auto dictionary = static_cast<CFDictionaryRef>(state);
    if (CFDictionaryGetValue(dictionary, CFSTR("part"))) return kAudioUnitErr_InvalidPropertyValue;

    const AudioComponentDescription description = GetComponentDescription();
    SInt32 version = -1, subtype = 0, manufacturer = 0;
    if (!getNumber(dictionary, CFSTR("version"), version) || version != kStateVersion ||
        !getNumber(dictionary, CFSTR("subtype"), subtype) ||
        static_cast<OSType>(subtype) != description.componentSubType ||
        !getNumber(dictionary, CFSTR("manufacturer"), manufacturer) ||
        static_cast<OSType>(manufacturer) != description.componentManufacturer)
        return kAudioUnitErr_InvalidPropertyValue;

    // A state with no data entry, or one of another type, is no error: the parameters keep their
    // values.
    OSStatus result = noErr;
    const void* bytes = CFDictionaryGetValue(dictionary, CFSTR("data"));
    if (bytes && CFGetTypeID(bytes) == CFDataGetTypeID()) {
        const auto data = static_cast<CFDataRef>(bytes);
        const uint8_t* at = CFDataGetBytePtr(data);
        size_t left = static_cast<size_t>(CFDataGetLength(data));
        // Fewer than 12 bytes at the end cannot hold a header and are ignored. The pointer test
        // covers empty data, which may have no address.
        while (at && left >= kElementHeaderBytes) {
            const UInt32 scope = getBigEndian(at);
            const UInt32 element = getBigEndian(at + 4);
            const UInt32 count = getBigEndian(at + 8);
            at += kElementHeaderBytes;
            left -= kElementHeaderBytes;
            // Dividing the bytes left avoids a product that could overflow for a huge count. With
            // 20 bytes left, 20 / 8 allows two parameters, so a count of 3 is refused.
            if (count > left / kParameterBytes) {
                result = kAudioUnitErr_InvalidPropertyValue;  // cut short: keep what came before
                break;
            }
            AUScope* target = FindScope(scope);
            // With an unknown scope or element the pairs are still stepped over, so that the next
            // header is read from the right place.
            AUElement* values = target ? target->GetElement(element) : nullptr;
            for (UInt32 i = 0; i < count; ++i, at += kParameterBytes, left -= kParameterBytes) {
                const UInt32 id = getBigEndian(at);
                const UInt32 bits = getBigEndian(at + 4);
                float value;
                std::memcpy(&value, &bits, sizeof value);
                if (values && values->HasParameter(id)) values->SetParameter(id, value);
            }
        }
    }

    const void* name = CFDictionaryGetValue(dictionary, CFSTR("name"));
    if (name && CFGetTypeID(name) == CFStringGetTypeID()) {
        // Retained before the old name is released, because both may be the same string; the
        // dictionary only lends its reference.
        CFRetain(name);
        if (presetName_) CFRelease(presetName_);
        presetName_ = static_cast<CFStringRef>(name);
    }
    PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    return result;
}

}  // namespace ausdk
