// Linux stand-in for the Core Foundation objects of the Audio Unit layer.
#include "cf_lite.h"

#include <cstring>
#include <utility>
#include <vector>

using cflite::Object;

// Implements reference-counted numbers, byte data and dictionaries behind plain pointers. The
// functions look at the Object header at the start of an object to learn its kind and count, so
// that header must stay the first member of each struct. Create calls return an object with one
// reference, the dictionary adds its own to what it stores, and the last CFRelease deletes by
// kind. The counts are plain integers, so two threads must not retain or release the same object
// at once.
struct CFLiteNumber {
    Object head;
    int32_t value;
};

struct CFLiteData {
    Object head;
    std::vector<uint8_t> bytes;
};

struct CFLiteDictionary {
    Object head;
    // Searched from the front on each lookup, which suits a handful of keys. Both halves of a pair
    // hold a reference.
    std::vector<std::pair<CFTypeRef, CFTypeRef>> items;
};

namespace {

const Object* header(CFTypeRef object) { return static_cast<const Object*>(object); }

// Two uses of CFSTR with the same text yield different addresses, so strings are compared by
// content. Keys of other kinds match by identity alone.
bool sameKey(CFTypeRef a, CFTypeRef b)
{
    if (a == b) return true;
    if (!a || !b || header(a)->kind != cflite::kString || header(b)->kind != cflite::kString)
        return false;
    return std::strcmp(static_cast<CFStringRef>(a)->text, static_cast<CFStringRef>(b)->text) == 0;
}

}  // namespace

// The contents are not read: the dictionary below retains and releases whatever callbacks it is
// given.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};

CFTypeRef CFRetain(CFTypeRef object)
{
    // A negative count marks a constant, which must not be written to.
    if (object && header(object)->refs >= 0) ++const_cast<Object*>(header(object))->refs;
    return object;
}

void CFRelease(CFTypeRef object)
{
    if (!object || header(object)->refs < 0) return;
    Object* head = const_cast<Object*>(header(object));
    if (--head->refs > 0) return;
    // The kind picks the real type for delete; a new kind needs its own case here or its objects
    // are not freed.
    switch (head->kind) {
    case cflite::kString:  // only constant strings exist (CFSTR), which are never counted
        break;
    case cflite::kNumber: delete reinterpret_cast<CFLiteNumber*>(head); break;
    case cflite::kData: delete reinterpret_cast<CFLiteData*>(head); break;
    case cflite::kDictionary: {
        auto* dictionary = reinterpret_cast<CFLiteDictionary*>(head);
        // The dictionary's references are given back first, which may delete nested objects
        // through this same function.
        for (auto& item : dictionary->items) {
            CFRelease(item.first);
            CFRelease(item.second);
        }
        delete dictionary;
        break;
    }
    default: break;
    }
}

// Null gives 0, which matches no kind because the kinds start at 1.
CFTypeID CFGetTypeID(CFTypeRef object) { return object ? header(object)->kind : 0; }
CFTypeID CFStringGetTypeID() { return cflite::kString; }
CFTypeID CFNumberGetTypeID() { return cflite::kNumber; }
CFTypeID CFDataGetTypeID() { return cflite::kData; }
CFTypeID CFDictionaryGetTypeID() { return cflite::kDictionary; }

bool CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding)
{
    if (!buffer || size <= 0) return false;
    // Emptied before the checks below, so their failures leave a terminated, empty string.
    buffer[0] = '\0';
    if (!string || string->head.kind != cflite::kString) return false;
    const size_t length = std::strlen(string->text);
    // The terminator counts too: "Untitled" needs 9 bytes, and a buffer of 8 is refused rather
    // than filled in part.
    if (length + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(buffer, string->text, length + 1);
    return true;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
    if (type != kCFNumberSInt32Type || !value) return nullptr;
    auto* number = new CFLiteNumber{{cflite::kNumber, 1}, 0};
    std::memcpy(&number->value, value, sizeof number->value);
    return number;
}

bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
{
    if (!number || number->head.kind != cflite::kNumber || type != kCFNumberSInt32Type || !value)
        return false;
    std::memcpy(value, &number->value, sizeof number->value);
    return true;
}

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length)
{
    // A null pointer is accepted with length 0 and gives an empty object.
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    auto* data = new CFLiteData{{cflite::kData, 1}, {}};
    // The bytes are copied, so the caller may free its buffer afterwards.
    data->bytes.assign(bytes, bytes + length);
    return data;
}

// The pointer belongs to the data object and is valid no longer than that object.
const uint8_t* CFDataGetBytePtr(CFDataRef data)
{
    return data && data->head.kind == cflite::kData ? data->bytes.data() : nullptr;
}

CFIndex CFDataGetLength(CFDataRef data)
{
    return data && data->head.kind == cflite::kData ? static_cast<CFIndex>(data->bytes.size()) : 0;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*)
{
    return new CFLiteDictionary{{cflite::kDictionary, 1}, {}};
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (!dictionary || !key || !value) return;
    // Retained before the old pair is released: when a value replaces itself, the release could
    // otherwise delete it.
    CFRetain(key);
    CFRetain(value);
    for (auto& item : dictionary->items) {
        if (sameKey(item.first, key)) {
            CFRelease(item.first);
            CFRelease(item.second);
            item = {key, value};
            return;
        }
    }
    dictionary->items.emplace_back(key, value);
}

// The result is borrowed. A caller that keeps it beyond the dictionary's life, or past a
// replacement of its key, must retain it.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    if (!dictionary || dictionary->head.kind != cflite::kDictionary) return nullptr;
    for (const auto& item : dictionary->items)
        if (sameKey(item.first, key)) return item.second;
    return nullptr;
}
