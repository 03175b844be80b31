// Decoding of the Component Manager parameter block.
#include "component_entry.h"

#include <cstring>
#include <initializer_list>

namespace ausdk {

namespace {

// The API arguments of one call, as the parameter block carries them.
class Arguments {
public:
    // Keeps the pointer without copying, so the block must outlive this object. The count is the
    // selector's number of arguments; the selector functions below test complete() before they
    // read a slot.
    Arguments(const ComponentParameters* params, int count) : params_(params), count_(count) {}

    // The block holds every slot the selector needs.
    bool complete() const { return params_->paramSize >= count_ * sizeof(long); }

    template <typename T>
    T value(int index) const  // a 32-bit argument
    {
        static_assert(sizeof(T) == 4, "32-bit arguments only");
        T result;
        // Copies the raw bytes instead of converting the slot's long. That keeps a Float32 intact,
        // since a conversion would turn its bit pattern into a number, and it ignores whatever the
        // upper half of a 64-bit slot holds.
        std::memcpy(&result, &params_->params[slot(index)], sizeof result);
        return result;
    }

    template <typename T>
    T* pointer(int index) const
    {
        return reinterpret_cast<T*>(params_->params[slot(index)]);
    }

    template <typename F>
    F function(int index) const
    {
        return reinterpret_cast<F>(params_->params[slot(index)]);
    }

private:
    // Maps an argument's position in the call to its slot in the block.
    int slot(int index) const
    {
#if defined(__LP64__) || defined(_LP64)
        // Slot 0 is the instance, so the arguments 0 to 4 of a five-argument call sit in slots 1
        // to 5.
        return index + 1;
#else
        // Here the arguments lie in reverse: of five, argument 0 is in slot 4 and argument 4 in
        // slot 0. A wrong count would therefore shift every argument.
        return count_ - 1 - index;
#endif
    }

    const ComponentParameters* params_;
    int count_;
};

void storeInstance(long instanceSlot, AUEffectBase* unit)
{
#if defined(__APPLE__)
    SetComponentInstanceStorage(reinterpret_cast<ComponentInstance>(instanceSlot),
                                reinterpret_cast<Handle>(unit));
#else
    SetComponentInstanceStorage(reinterpret_cast<void*>(instanceSlot),
                                reinterpret_cast<Handle>(unit));
#endif
}

bool canStoreInstance()
{
#if defined(__APPLE__)
    return true;
#else
    // The function is declared weak, so its address is null when the host does not provide it, and
    // calling it then would crash.
    return SetComponentInstanceStorage != nullptr;
#endif
}

// Makes the unit through OpenUnit and hands it to the instance's storage, which from then on holds
// the sole pointer to it until the close selector deletes it.
OSStatus open(ComponentParameters* params, UnitMaker make)
{
    if (params->paramSize < sizeof(long)) return kAudio_ParamError;
    const long instanceSlot = params->params[0];
    // Checked before the unit is made, because one that cannot be stored could never be passed
    // back to be used or closed.
    if (!instanceSlot || !canStoreInstance()) return badComponentInstance;
    OSStatus status = noErr;
    // Held until the unit is stored, so another open cannot come between making and storing.
    // OpenUnit locks the same mutex again, which works because it is recursive.
    std::lock_guard<std::recursive_mutex> hold(ComponentOpenMutex());
    AUEffectBase* unit =
        OpenUnit(make, reinterpret_cast<AudioComponentInstance>(instanceSlot), status);
    // Nothing has been stored at this point, so the instance's storage is left as it was.
    if (!unit) return status;
    storeInstance(instanceSlot, unit);
    return noErr;
}

// The selectors in four groups; each answers badComponentSelector for one it does not handle.

// Close, version, can-do, initialise and uninitialise.
OSStatus lifecycleSelector(ComponentParameters* params, AUEffectBase* unit)
{
    using namespace dispatch;
    const auto args = [params](int count) { return Arguments(params, count); };
    switch (params->what) {
    // The unit is gone after this call, and the host must not pass its storage in again.
    case kComponentCloseSelect: CloseUnit(unit); return noErr;
    // The version travels back in the status result, so this value is an answer and not an error
    // code.
    case kComponentVersionSelect: return static_cast<OSStatus>(unit->Version());
    case kComponentCanDoSelect: {
        const Arguments a = args(1);
        if (!a.complete()) return kAudio_ParamError;
        // The one argument is the selector asked about. The answer is 1 or 0, again as the result.
        return HandlesSelector(static_cast<SInt16>(a.value<SInt32>(0))) ? 1 : 0;
    }
    case kAudioUnitInitializeSelect: return Initialize(unit);
    case kAudioUnitUninitializeSelect: return Uninitialize(unit);
    default: return badComponentSelector;
    }
}

// Properties and their listeners.
OSStatus propertySelector(ComponentParameters* params, AUEffectBase* unit)
{
    using namespace dispatch;
    const auto args = [params](int count) { return Arguments(params, count); };
    switch (params->what) {
    case kAudioUnitGetPropertyInfoSelect: {
        // As in the other cases, the number given to args must equal the count of arguments read
        // below it: it drives the size check and, on 32-bit systems, the slot order.
        const Arguments a = args(5);
        if (!a.complete()) return kAudio_ParamError;
        return GetPropertyInfo(unit, a.value<UInt32>(0), a.value<UInt32>(1), a.value<UInt32>(2),
                               a.pointer<UInt32>(3), a.pointer<Boolean>(4));
    }
    case kAudioUnitGetPropertySelect: {
        const Arguments a = args(5);
        if (!a.complete()) return kAudio_ParamError;
        return GetProperty(unit, a.value<UInt32>(0), a.value<UInt32>(1), a.value<UInt32>(2),
                           a.pointer<void>(3), a.pointer<UInt32>(4));
    }
    case kAudioUnitSetPropertySelect: {
        const Arguments a = args(5);
        if (!a.complete()) return kAudio_ParamError;
        // The size is passed by value here, whereas the get selector above passes a pointer to it,
        // so the slot is read as a number.
        return SetProperty(unit, a.value<UInt32>(0), a.value<UInt32>(1), a.value<UInt32>(2),
                           a.pointer<const void>(3), a.value<UInt32>(4));
    }
    case kAudioUnitAddPropertyListenerSelect: {
        const Arguments a = args(3);
        if (!a.complete()) return kAudio_ParamError;
        return AddPropertyListener(unit, a.value<UInt32>(0),
                                   a.function<AudioUnitPropertyListenerProc>(1),
                                   a.pointer<void>(2));
    }
    case kAudioUnitRemovePropertyListenerSelect: {
        const Arguments a = args(2);
        if (!a.complete()) return kAudio_ParamError;
        // This selector carries no user data, so the final false tells the unit to leave it out of
        // the match.
        return RemovePropertyListener(unit, a.value<UInt32>(0),
                                      a.function<AudioUnitPropertyListenerProc>(1), nullptr, false);
    }
    case kAudioUnitRemovePropertyListenerWithUserDataSelect: {
        const Arguments a = args(3);
        if (!a.complete()) return kAudio_ParamError;
        // Here the user data is an argument and takes part in the match, so a null pointer is a
        // value to compare like any other.
        return RemovePropertyListener(unit, a.value<UInt32>(0),
                                      a.function<AudioUnitPropertyListenerProc>(1),
                                      a.pointer<void>(2), true);
    }
    default: return badComponentSelector;
    }
}

// Parameters and reset.
OSStatus parameterSelector(ComponentParameters* params, AUEffectBase* unit)
{
    using namespace dispatch;
    const auto args = [params](int count) { return Arguments(params, count); };
    switch (params->what) {
    case kAudioUnitGetParameterSelect: {
        const Arguments a = args(4);
        if (!a.complete()) return kAudio_ParamError;
        return GetParameter(unit, a.value<UInt32>(0), a.value<UInt32>(1), a.value<UInt32>(2),
                            a.pointer<AudioUnitParameterValue>(3));
    }
    case kAudioUnitSetParameterSelect: {
        const Arguments a = args(5);
        if (!a.complete()) return kAudio_ParamError;
        // The value is a Float32 stored as bits in an integer slot; value<Float32> recovers it
        // unchanged.
        return SetParameter(unit, a.value<UInt32>(0), a.value<UInt32>(1), a.value<UInt32>(2),
                            a.value<Float32>(3), a.value<UInt32>(4));
    }
    case kAudioUnitResetSelect: {
        const Arguments a = args(2);
        if (!a.complete()) return kAudio_ParamError;
        return Reset(unit, a.value<UInt32>(0), a.value<UInt32>(1));
    }
    default: return badComponentSelector;
    }
}

// Rendering, its notifications and parameter changes scheduled within a render.
OSStatus renderSelector(ComponentParameters* params, AUEffectBase* unit)
{
    using namespace dispatch;
    const SInt16 what = params->what;
    const auto args = [params](int count) { return Arguments(params, count); };
    switch (params->what) {
    case kAudioUnitAddRenderNotifySelect:
    case kAudioUnitRemoveRenderNotifySelect: {
        const Arguments a = args(2);
        if (!a.complete()) return kAudio_ParamError;
        const auto proc = a.function<AURenderCallback>(0);
        // Adding and removing take the same two arguments, so they share the decoding and part
        // only here.
        return what == kAudioUnitAddRenderNotifySelect
                   ? AddRenderNotify(unit, proc, a.pointer<void>(1))
                   : RemoveRenderNotify(unit, proc, a.pointer<void>(1));
    }
    case kAudioUnitScheduleParametersSelect: {
        const Arguments a = args(2);
        if (!a.complete()) return kAudio_ParamError;
        return ScheduleParameters(unit, a.pointer<const AudioUnitParameterEvent>(0),
                                  a.value<UInt32>(1));
    }
    case kAudioUnitRenderSelect: {
        const Arguments a = args(5);
        if (!a.complete()) return kAudio_ParamError;
        // The flags, time stamp and buffer list are passed on as the host's own pointers, without
        // a null check at this level.
        return Render(unit, a.pointer<AudioUnitRenderActionFlags>(0),
                      a.pointer<const AudioTimeStamp>(1), a.value<UInt32>(2), a.value<UInt32>(3),
                      a.pointer<AudioBufferList>(4));
    }
    default: return badComponentSelector;
    }
}

// Runs the selector through the group that handles it. The groups' selectors are disjoint:
// every other group answers badComponentSelector.
OSStatus dispatchSelector(ComponentParameters* params, AUEffectBase* unit)
{
    // The groups are tried in turn, so a render selector first falls through the default case of
    // the other three. No group has a side effect for a selector it does not handle.
    for (auto group : {lifecycleSelector, propertySelector, parameterSelector, renderSelector}) {
        const OSStatus status = group(params, unit);
        // Any other result, errors included, is final. A selector placed in two groups would be
        // answered by the earlier one.
        if (status != badComponentSelector) return status;
    }
    return badComponentSelector;
}

}  // namespace

// Checks run from the general to the particular: block, open, known selector, storage. An unknown
// selector thus gets badComponentSelector even when the storage is null.
OSStatus ComponentEntryPoint(ComponentParameters* params, AUEffectBase* storage, UnitMaker make)
{
    if (!params) return kAudio_ParamError;
    // Open comes before the storage check because the instance has no unit yet; this call is what
    // creates it.
    if (params->what == kComponentOpenSelect) return Guarded([&] { return open(params, make); });
    if (!HandlesSelector(params->what)) return badComponentSelector;
    if (!storage) return badComponentInstance;
    return Guarded([&] { return dispatchSelector(params, storage); });
}

}  // namespace ausdk
