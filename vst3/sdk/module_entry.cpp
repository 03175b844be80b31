/*
 * Counts module entries in one atomic number, which the exported functions of the platform being
 * built raise and lower.
 */
#include "module_entry.h"

#include <atomic>

namespace {

std::atomic<int> entries{0};

bool enter()
{
    entries.fetch_add(1);
    return true;
}

bool leave()
{
    // A failed exchange reloads the count and the loop tests it again, so two exits racing for one
    // entry give one true and one false, and the count stays at zero or above.
    int now = entries.load();
    while (now > 0)
        if (entries.compare_exchange_weak(now, now - 1)) return true;
    return false;
}

}  // namespace

namespace vst3 {
int moduleEntryCount() { return entries.load(); }
}  // namespace vst3

#if defined(_WIN32)
// Exported by the module's definition file.
#define VST3_EXPORT extern "C"
VST3_EXPORT bool InitDll() { return enter(); }
VST3_EXPORT bool ExitDll() { return leave(); }
#elif defined(__APPLE__)
#define VST3_EXPORT extern "C" __attribute__((visibility("default")))
VST3_EXPORT bool bundleEntry(void*) { return enter(); }
VST3_EXPORT bool bundleExit() { return leave(); }
#else
#define VST3_EXPORT extern "C" __attribute__((visibility("default")))
VST3_EXPORT bool ModuleEntry(void*) { return enter(); }
VST3_EXPORT bool ModuleExit() { return leave(); }
#endif
