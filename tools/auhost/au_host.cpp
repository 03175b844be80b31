// Loading a unit's library and calling it through either entry.
#include "au_host.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace {

std::mutex registryLock;
std::map<void*, char**> storageOf;                       // Component Manager instance storage
std::map<void*, fenmoor::auhost::AuInstance*> instanceOf;  // for the render call

// Instance pointers point into one page that no one may touch: the unit only compares them.
AudioUnit newInstancePointer()
{
    static char* page = [] {
        void* p = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }();
    static std::atomic<unsigned> next{1};
    static char fallback[4096];
    char* base = page ? page : fallback;
    return reinterpret_cast<AudioUnit>(base + (next.fetch_add(1) % 4095) + 1);
}

void putValue(long& slot, UInt32 value)
{
    slot = static_cast<long>(0xA5A5A5A5A5A5A5A5ull);  // the unit reads only the first four bytes
    std::memcpy(&slot, &value, sizeof value);
}

long valueSlot(UInt32 value)
{
    long slot;
    putValue(slot, value);
    return slot;
}

long floatSlot(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return valueSlot(bits);
}

template <typename T>
long pointerSlot(T* pointer)
{
    return reinterpret_cast<long>(pointer);
}

}  // namespace

// The calls the unit's library expects from its host executable.
extern "C" __attribute__((visibility("default"))) void SetComponentInstanceStorage(void* instance,
                                                                                  char** storage)
{
    std::lock_guard<std::mutex> hold(registryLock);
    storageOf[instance] = storage;
}

extern "C" __attribute__((visibility("default"))) char** GetComponentInstanceStorage(void* instance)
{
    std::lock_guard<std::mutex> hold(registryLock);
    const auto found = storageOf.find(instance);
    return found == storageOf.end() ? nullptr : found->second;
}

extern "C" __attribute__((visibility("default"))) OSStatus AudioUnitRender(
    AudioUnit unit, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus,
    UInt32 frames, AudioBufferList* ioData)
{
    fenmoor::auhost::AuInstance* source = nullptr;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        const auto found = instanceOf.find(unit);
        if (found != instanceOf.end()) source = found->second;
    }
    return source ? source->render(flags, timeStamp, bus, frames, ioData) : badComponentInstance;
}

namespace fenmoor::auhost {

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::string& path, std::string& error)
{
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = "cannot load Audio Unit library: " + std::string(reason ? reason : path);
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary);
    library->handle_ = handle;
    library->entry_ = reinterpret_cast<EntryFunction>(dlsym(handle, "FenmoorEntry"));
    library->factory_ = reinterpret_cast<FactoryFunction>(dlsym(handle, "FenmoorFactory"));
    if (!library->entry_ && !library->factory_) {
        error = "'" + path + "' is no Fenmoor Audio Unit (no FenmoorFactory or FenmoorEntry)";
        return nullptr;
    }
    return library;
}

PluginLibrary::~PluginLibrary()
{
    if (handle_) dlclose(handle_);
}

struct AuInstance::Methods {
    OSStatus (*initialize)(void*) = nullptr;
    OSStatus (*uninitialize)(void*) = nullptr;
    OSStatus (*getPropertyInfo)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                UInt32*, Boolean*) = nullptr;
    OSStatus (*getProperty)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*,
                            UInt32*) = nullptr;
    OSStatus (*setProperty)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                            const void*, UInt32) = nullptr;
    OSStatus (*getParameter)(void*, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                             AudioUnitParameterValue*) = nullptr;
    OSStatus (*setParameter)(void*, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                             AudioUnitParameterValue, UInt32) = nullptr;
    OSStatus (*scheduleParameters)(void*, const AudioUnitParameterEvent*, UInt32) = nullptr;
    OSStatus (*reset)(void*, AudioUnitScope, AudioUnitElement) = nullptr;
    OSStatus (*render)(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                       AudioBufferList*) = nullptr;
    OSStatus (*addPropertyListener)(void*, AudioUnitPropertyID, AudioUnitPropertyListenerProc,
                                    void*) = nullptr;
    OSStatus (*removePropertyListenerWithUserData)(void*, AudioUnitPropertyID,
                                                   AudioUnitPropertyListenerProc, void*) = nullptr;
    OSStatus (*addRenderNotify)(void*, AURenderCallback, void*) = nullptr;
    OSStatus (*removeRenderNotify)(void*, AURenderCallback, void*) = nullptr;

    // False when the unit lacks one of them.
    bool lookUp(AudioComponentMethod (*lookup)(SInt16))
    {
        bool all = true;
        auto take = [&](auto& method, SInt16 selector) {
            method = reinterpret_cast<std::remove_reference_t<decltype(method)>>(lookup(selector));
            all = all && method;
        };
        take(initialize, kAudioUnitInitializeSelect);
        take(uninitialize, kAudioUnitUninitializeSelect);
        take(getPropertyInfo, kAudioUnitGetPropertyInfoSelect);
        take(getProperty, kAudioUnitGetPropertySelect);
        take(setProperty, kAudioUnitSetPropertySelect);
        take(getParameter, kAudioUnitGetParameterSelect);
        take(setParameter, kAudioUnitSetParameterSelect);
        take(scheduleParameters, kAudioUnitScheduleParametersSelect);
        take(reset, kAudioUnitResetSelect);
        take(render, kAudioUnitRenderSelect);
        take(addPropertyListener, kAudioUnitAddPropertyListenerSelect);
        take(removePropertyListenerWithUserData, kAudioUnitRemovePropertyListenerWithUserDataSelect);
        take(addRenderNotify, kAudioUnitAddRenderNotifySelect);
        take(removeRenderNotify, kAudioUnitRemoveRenderNotifySelect);
        return all;
    }
};

std::unique_ptr<AuInstance> AuInstance::open(const PluginLibrary& library, EntryKind kind,
                                             std::string& error)
{
    std::unique_ptr<AuInstance> unit(new AuInstance);
    unit->kind_ = kind;
    unit->instance_ = newInstancePointer();
    if (kind == EntryKind::Factory) {
        if (!library.factory()) {
            error = "the library has no FenmoorFactory";
            return nullptr;
        }
        const AudioComponentDescription description{0x61756678 /* aufx */, 0, 0, 0, 0};
        AudioComponentPlugInInterface* plugIn = library.factory()(&description);
        if (!plugIn || !plugIn->Open || !plugIn->Close || !plugIn->Lookup) {
            error = "FenmoorFactory gave no plug-in interface";
            return nullptr;
        }
        if (const OSStatus status = plugIn->Open(plugIn, unit->instance_)) {
            error = "Open failed with status " + std::to_string(status);
            return nullptr;
        }
        unit->plugIn_ = plugIn;
        unit->methods_ = std::make_unique<Methods>();
        if (!unit->methods_->lookUp(plugIn->Lookup)) {
            error = "the plug-in interface lacks an Audio Unit method";
            return nullptr;  // the destructor closes it
        }
    } else {
        if (!library.entry()) {
            error = "the library has no FenmoorEntry";
            return nullptr;
        }
        unit->entry_ = library.entry();
        if (const OSStatus status = unit->callEntry(kComponentOpenSelect, nullptr, 0)) {
            error = "the open selector failed with status " + std::to_string(status);
            return nullptr;  // the destructor still sends close
        }
    }
    std::lock_guard<std::mutex> hold(registryLock);
    instanceOf[unit->instance_] = unit.get();
    return unit;
}

AuInstance::~AuInstance()
{
    {
        std::lock_guard<std::mutex> hold(registryLock);
        instanceOf.erase(instance_);
    }
    if (plugIn_) plugIn_->Close(plugIn_);
    if (entry_) callEntry(kComponentCloseSelect, nullptr, 0);
    std::lock_guard<std::mutex> hold(registryLock);
    storageOf.erase(instance_);
}

OSStatus AuInstance::callEntry(SInt16 selector, const long* slots, int count)
{
    constexpr int maxArguments = 5;
    if (count > maxArguments) return kAudio_ParamError;
    struct {
        ComponentParameters header;
        long more[maxArguments];
    } block{};
    block.header.what = selector;
    // Eight bytes per API argument; open and close pass the instance slot's eight.
    const bool openOrClose = selector == kComponentOpenSelect || selector == kComponentCloseSelect;
    block.header.paramSize = static_cast<UInt8>(sizeof(long) * (openOrClose ? 1 : count));
    long* slot = block.header.params;
    slot[0] = reinterpret_cast<long>(instance_);
    for (int i = 0; i < count; ++i) slot[i + 1] = slots[i];
    return entry_(&block.header, GetComponentInstanceStorage(instance_));
}

#define FENMOOR_CALL(method, ...)                                                    \
    (methods_ ? (methods_->method ? methods_->method(plugIn_, __VA_ARGS__)           \
                                  : kAudio_UnimplementedError)                       \
              : kAudio_UnimplementedError)

OSStatus AuInstance::initialize()
{
    if (entry_) return callEntry(kAudioUnitInitializeSelect, nullptr, 0);
    return methods_ && methods_->initialize ? methods_->initialize(plugIn_) : kAudio_UnimplementedError;
}

OSStatus AuInstance::uninitialize()
{
    if (entry_) return callEntry(kAudioUnitUninitializeSelect, nullptr, 0);
    return methods_ && methods_->uninitialize ? methods_->uninitialize(plugIn_)
                                              : kAudio_UnimplementedError;
}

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

OSStatus AuInstance::setParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                  AudioUnitElement element, AudioUnitParameterValue value,
                                  UInt32 bufferOffset)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), valueSlot(scope), valueSlot(element),
                              floatSlot(value), valueSlot(bufferOffset)};
        return callEntry(kAudioUnitSetParameterSelect, slots, 5);
    }
    return FENMOOR_CALL(setParameter, id, scope, element, value, bufferOffset);
}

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

OSStatus AuInstance::addPropertyListener(AudioUnitPropertyID id,
                                         AudioUnitPropertyListenerProc proc, void* userData)
{
    if (entry_) {
        const long slots[] = {valueSlot(id), pointerSlot(reinterpret_cast<void*>(proc)),
                              pointerSlot(userData)};
        return callEntry(kAudioUnitAddPropertyListenerSelect, slots, 3);
    }
    return FENMOOR_CALL(addPropertyListener, id, proc, userData);
}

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

OSStatus AuInstance::version()
{
    return entry_ ? callEntry(kComponentVersionSelect, nullptr, 0) : kAudio_UnimplementedError;
}

OSStatus AuInstance::canDo(SInt16 selector)
{
    if (!entry_) return kAudio_UnimplementedError;
    const long slots[] = {valueSlot(static_cast<UInt32>(static_cast<SInt32>(selector)))};
    return callEntry(kComponentCanDoSelect, slots, 1);
}

}  // namespace fenmoor::auhost
