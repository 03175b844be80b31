// The Audio Unit calls of an open instance, through the plug-in interface's methods or as
// parameter blocks through the Component Manager entry.
#include <cstring>

#include "au_host.h"
#include "au_methods.h"

namespace {

// Writes the value into the slot's first four bytes and leaves the pattern in the other four. A
// value of 7 thus gives the bytes of 7 followed by A5 A5 A5 A5, so a unit that reads all eight
// bytes gets a plainly wrong number.
void putValue(long& slot, UInt32 value)
{
    slot = static_cast<long>(0xA5A5A5A5A5A5A5A5ull);  // the unit reads only the first four bytes
    std::memcpy(&slot, &value, sizeof value);
}

// Returns the filled slot by value so that it can be used in the array initialisers below.
long valueSlot(UInt32 value)
{
    long slot;
    putValue(slot, value);
    return slot;
}

// Carries the float's bits, not its converted value: 1.0f travels as 0x3F800000, whereas a cast to
// an integer would send 1 and lose fractions.
long floatSlot(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return valueSlot(bits);
}

template <typename T>
long pointerSlot(T* pointer)
{
    // A pointer needs the full slot, unlike a 32-bit value, and relies on long being as wide as a
    // pointer.
    return reinterpret_cast<long>(pointer);
}

}  // namespace

namespace fenmoor::auhost {

// Packs a call into a parameter block and sends it to the component's entry point. `slots` holds
// the arguments after the instance, in the order of the API function; `count` leaves the instance
// out and may be 0 with a null `slots`. More than five arguments are refused before anything is
// written.
OSStatus AuInstance::callEntry(SInt16 selector, const long* slots, int count)
{
    constexpr int maxArguments = 5;
    if (count > maxArguments) return kAudio_ParamError;
    // The header ends in its parameter array, and `more` extends it with room for the arguments
    // that follow the instance.
    struct {
        ComponentParameters header;
        long more[maxArguments];
    } block{};
    block.header.what = selector;
    // Eight bytes per API argument; open and close pass the instance slot's eight.
    const bool openOrClose = selector == kComponentOpenSelect || selector == kComponentCloseSelect;
    // The instance slot is not counted for ordinary calls: five arguments give 40, and a call with
    // none gives 0. Open and close give 8 whatever `count` is.
    block.header.paramSize = static_cast<UInt8>(sizeof(long) * (openOrClose ? 1 : count));
    long* slot = block.header.params;
    // The instance comes first and the arguments follow from slot 1, hence the i + 1.
    slot[0] = reinterpret_cast<long>(instance_);
    for (int i = 0; i < count; ++i) slot[i + 1] = slots[i];
    // The entry point takes the instance's storage as a separate second argument, fetched anew for
    // each call.
    return entry_(&block.header, GetComponentInstanceStorage(instance_));
}

// Calls a method of the plug-in interface with plugIn_ as its first argument. A missing method
// table and a missing method both give kAudio_UnimplementedError instead of a call through null.
// It needs at least one argument after the method name, so initialize and uninitialize write the
// same check out by hand.
#define FENMOOR_CALL(method, ...)                                                                  \
    (methods_                                                                                      \
         ? (methods_->method ? methods_->method(plugIn_, __VA_ARGS__) : kAudio_UnimplementedError) \
         : kAudio_UnimplementedError)

// As in the calls below, the component entry is used when there is one, and the method table only
// otherwise.
OSStatus AuInstance::initialize()
{
    if (entry_) return callEntry(kAudioUnitInitializeSelect, nullptr, 0);
    return methods_ && methods_->initialize ? methods_->initialize(plugIn_)
                                            : kAudio_UnimplementedError;
}

OSStatus AuInstance::uninitialize()
{
    if (entry_) return callEntry(kAudioUnitUninitializeSelect, nullptr, 0);
    return methods_ && methods_->uninitialize ? methods_->uninitialize(plugIn_)
                                              : kAudio_UnimplementedError;
}

// The slots follow the API's argument order, and the unit writes its answers straight through the
// caller's `size` and `writable` pointers.
OSStatus AuInstance::getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, UInt32* size, Boolean* writable)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), valueSlot(scope), valueSlot(element),
                              pointerSlot(size), pointerSlot(writable)};
        return callEntry(kAudioUnitGetPropertyInfoSelect, slots, 5);
    }
    return FENMOOR_CALL(getPropertyInfo, id, scope, element, size, writable);
}

// `size` goes in as the room at `data` and comes back as the bytes used, so it is passed as a
// pointer.
OSStatus AuInstance::getProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, void* data, UInt32* size)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), valueSlot(scope), valueSlot(element),
                              pointerSlot(data), pointerSlot(size)};
        return callEntry(kAudioUnitGetPropertySelect, slots, 5);
    }
    return FENMOOR_CALL(getProperty, id, scope, element, data, size);
}

// Here `size` is an input only, so it travels as a value and not as a pointer as in getProperty.
OSStatus AuInstance::setProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, const void* data, UInt32 size)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), valueSlot(scope), valueSlot(element),
                              pointerSlot(data), valueSlot(size)};
        return callEntry(kAudioUnitSetPropertySelect, slots, 5);
    }
    return FENMOOR_CALL(setProperty, id, scope, element, data, size);
}

OSStatus AuInstance::getParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                  AudioUnitElement element, AudioUnitParameterValue* value)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), valueSlot(scope), valueSlot(element),
                              pointerSlot(value)};
        return callEntry(kAudioUnitGetParameterSelect, slots, 4);
    }
    return FENMOOR_CALL(getParameter, id, scope, element, value);
}

// `value` has to go through floatSlot; valueSlot would convert it to an integer first.
// `bufferOffset` is counted in frames within the next rendered buffer.
OSStatus AuInstance::setParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                  AudioUnitElement element, AudioUnitParameterValue value,
                                  UInt32 bufferOffset)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), valueSlot(scope), valueSlot(element), floatSlot(value),
                              valueSlot(bufferOffset)};
        return callEntry(kAudioUnitSetParameterSelect, slots, 5);
    }
    return FENMOOR_CALL(setParameter, id, scope, element, value, bufferOffset);
}

// The event array is passed by address and not copied here, so it must stay valid during the call.
OSStatus AuInstance::scheduleParameters(const AudioUnitParameterEvent* events, UInt32 count)
{
    if (entry_) {
        const long slots[] = {pointerSlot(events), valueSlot(count)};
        return callEntry(kAudioUnitScheduleParametersSelect, slots, 2);
    }
    return FENMOOR_CALL(scheduleParameters, events, count);
}

OSStatus AuInstance::reset(AudioUnitScope scope, AudioUnitElement element)
{
    if (entry_) {
        const long slots[] = {valueSlot(scope), valueSlot(element)};
        return callEntry(kAudioUnitResetSelect, slots, 2);
    }
    return FENMOOR_CALL(reset, scope, element);
}

// Nothing is copied: the unit works on the caller's flags, time stamp and buffer list directly,
// and its changes to `flags` and `ioData` are seen by the caller.
OSStatus AuInstance::render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                            UInt32 bus, UInt32 frames, AudioBufferList* ioData)
{
    if (entry_) {
        const long slots[] = {pointerSlot(flags), pointerSlot(timeStamp), valueSlot(bus),
                              valueSlot(frames), pointerSlot(ioData)};
        return callEntry(kAudioUnitRenderSelect, slots, 5);
    }
    return FENMOOR_CALL(render, flags, timeStamp, bus, frames, ioData);
}

// The unit keeps `proc` and `userData` and calls back later, so whatever `userData` points to must
// live until the listener is removed.
OSStatus AuInstance::addPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                         void* userData)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), pointerSlot(reinterpret_cast<void*>(proc)),
                              pointerSlot(userData)};
        return callEntry(kAudioUnitAddPropertyListenerSelect, slots, 3);
    }
    return FENMOOR_CALL(addPropertyListener, id, proc, userData);
}

// Uses the selector that also matches `userData`, so other registrations of the same `proc` stay
// in place. Pass the same pair that was given to addPropertyListener.
OSStatus AuInstance::removePropertyListener(AudioUnitPropertyID id,
                                            AudioUnitPropertyListenerProc proc, void* userData)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), pointerSlot(reinterpret_cast<void*>(proc)),
                              pointerSlot(userData)};
        return callEntry(kAudioUnitRemovePropertyListenerWithUserDataSelect, slots, 3);
    }
    return FENMOOR_CALL(removePropertyListenerWithUserData, id, proc, userData);
}

// As with property listeners, `refCon` must stay valid until removeRenderNotify is called with the
// same pair.
OSStatus AuInstance::addRenderNotify(AURenderCallback proc, void* refCon)
{
    if (entry_) {
        const long slots[] = {pointerSlot(reinterpret_cast<void*>(proc)), pointerSlot(refCon)};
        return callEntry(kAudioUnitAddRenderNotifySelect, slots, 2);
    }
    return FENMOOR_CALL(addRenderNotify, proc, refCon);
}

OSStatus AuInstance::removeRenderNotify(AURenderCallback proc, void* refCon)
{
    if (entry_) {
        const long slots[] = {pointerSlot(reinterpret_cast<void*>(proc)), pointerSlot(refCon)};
        return callEntry(kAudioUnitRemoveRenderNotifySelect, slots, 2);
    }
    return FENMOOR_CALL(removeRenderNotify, proc, refCon);
}

// The result is the component's version number, not an error code. Only the component entry
// answers this; the method table has no path for it.
OSStatus AuInstance::version()
{
    return entry_ ? callEntry(kComponentVersionSelect, nullptr, 0) : kAudio_UnimplementedError;
}

// Asks the entry point whether it handles `selector`; a non-zero answer from it means yes. Check
// for kAudio_UnimplementedError first, as it is non-zero too and means there is no entry to ask.
OSStatus AuInstance::canDo(SInt16 selector)
{
    if (!entry_) return kAudio_UnimplementedError;
    // Widened with its sign before it becomes unsigned, because the standard component selectors
    // are negative: -4 travels as 0xFFFFFFFC and still reads as -4 from four bytes, where
    // 0x0000FFFC would read as 65532.
    const long slots[] = {valueSlot(static_cast<UInt32>(static_cast<SInt32>(selector)))};
    return callEntry(kComponentCanDoSelect, slots, 1);
}

}  // namespace fenmoor::auhost
