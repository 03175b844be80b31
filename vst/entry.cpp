// How a host obtains an effect: the library's entry point and the program's factory.
#include <cstring>
#include <new>

#include "fenmoor.h"

#if defined(_WIN32)
#define FENMOOR_EXPORT
#else
#define FENMOOR_EXPORT __attribute__((visibility("default")))
#endif

// Storage is zero-filled before the constructor runs, so nothing starts undefined. A failure
// during construction (memory exhausted) tears down what was built, frees the storage and
// gives no instance; no exception reaches the host.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    void* storage = ::operator new(sizeof(Fenmoor), std::nothrow);
    if (!storage) return nullptr;
    std::memset(storage, 0, sizeof(Fenmoor));
    try {
        return new (storage) Fenmoor(audioMaster);
    } catch (...) {
        ::operator delete(storage);
        return nullptr;
    }
}

// [main-thread] Exported as VSTPluginMain and a second time as main (the link step adds that
// name). A host that answers 0 to the version question, or passes no callback, gets null.
extern "C" FENMOOR_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}
