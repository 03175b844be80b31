// Loading a unit's library and calling it through either entry.
#include "au_host.h"
#include "au_methods.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Guards both maps below and is held just for the map access. It is not recursive, so holding it
// across a call into the unit would deadlock once the unit called one of the exported functions.
std::mutex registryLock;
std::map<void*, char**> storageOf;                         // Component Manager instance storage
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
    // Offsets stay within 1 to 4095: count 1 gives 2, count 4094 gives 4095 and count 4095 gives
    // 1. Offset 0 is left out, so a pointer is never the page's base.
    return reinterpret_cast<AudioUnit>(base + (next.fetch_add(1) % 4095) + 1);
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
    // Null means either that nothing was stored for this instance or that null itself was stored.
    return found == storageOf.end() ? nullptr : found->second;
}

extern "C" __attribute__((visibility("default"))) OSStatus AudioUnitRender(
    AudioUnit unit, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus,
    UInt32 frames, AudioBufferList* ioData)
{
    // The pointer is copied out under the lock and the render runs after its release, because
    // rendering can pull from a further connected unit and enter this function again. The instance
    // therefore has to stay open until the call returns.
    fenmoor::auhost::AuInstance* source = nullptr;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        const auto found = instanceOf.find(unit);
        if (found != instanceOf.end()) source = found->second;
    }
    return source ? source->render(flags, timeStamp, bus, frames, ioData) : badComponentInstance;
}

namespace fenmoor::auhost {

EntryFunction componentEntry(const host::DynamicLibrary& library)
{
    return reinterpret_cast<EntryFunction>(library.symbol("FenmoorEntry"));
}

FactoryFunction factoryEntry(const host::DynamicLibrary& library)
{
    return reinterpret_cast<FactoryFunction>(library.symbol("FenmoorFactory"));
}

std::unique_ptr<host::DynamicLibrary> openAuLibrary(const std::string& path, std::string& error)
{
    std::unique_ptr<host::DynamicLibrary> library = host::DynamicLibrary::open(path, error);
    if (!library) {
        error = "cannot load Audio Unit library: " + error;
        return nullptr;
    }
    // One of the two entries is enough, so callers have to check for the one they want.
    if (!componentEntry(*library) && !factoryEntry(*library)) {
        error = "'" + path + "' is no Fenmoor Audio Unit (no FenmoorFactory or FenmoorEntry)";
        return nullptr;
    }
    return library;
}

// Each early return destroys the half-opened unit, and the destructor undoes just what was
// recorded: plugIn_ or entry_ decides which close is sent, and with neither set none is.
std::unique_ptr<AuInstance> AuInstance::open(const host::DynamicLibrary& library, EntryKind kind,
                                             std::string& error)
{
    std::unique_ptr<AuInstance> unit(new AuInstance);
    unit->kind_ = kind;
    unit->instance_ = newInstancePointer();
    if (kind == EntryKind::Factory) {
        if (!factoryEntry(library)) {
            error = "the library has no FenmoorFactory";
            return nullptr;
        }
        const AudioComponentDescription description{0x61756678 /* aufx */, 0, 0, 0, 0};
        AudioComponentPlugInInterface* plugIn = factoryEntry(library)(&description);
        if (!plugIn || !plugIn->Open || !plugIn->Close || !plugIn->Lookup) {
            error = "FenmoorFactory gave no plug-in interface";
            return nullptr;
        }
        if (const OSStatus status = plugIn->Open(plugIn, unit->instance_)) {
            error = "Open failed with status " + std::to_string(status);
            return nullptr;
        }
        // Recorded only after Open succeeded, so a failed Open is not followed by Close.
        unit->plugIn_ = plugIn;
        unit->methods_ = std::make_unique<Methods>();
        if (!unit->methods_->lookUp(plugIn->Lookup)) {
            error = "the plug-in interface lacks an Audio Unit method";
            return nullptr;  // the destructor closes it
        }
    } else {
        if (!componentEntry(library)) {
            error = "the library has no FenmoorEntry";
            return nullptr;
        }
        // Has to be set before the open selector is sent, since callEntry() is not passed an
        // entry.
        unit->entry_ = componentEntry(library);
        if (const OSStatus status = unit->callEntry(kComponentOpenSelect, nullptr, 0)) {
            error = "the open selector failed with status " + std::to_string(status);
            return nullptr;  // the destructor still sends close
        }
    }
    // Registered last, so AudioUnitRender answers badComponentInstance for a unit that is still
    // opening.
    std::lock_guard<std::mutex> hold(registryLock);
    instanceOf[unit->instance_] = unit.get();
    return unit;
}

// Takes the instance away from AudioUnitRender first, then closes it with the lock released,
// because the unit may ask for its instance storage while closing. The storage entry goes last for
// the same reason.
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

}  // namespace fenmoor::auhost
