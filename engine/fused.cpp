#include "fused.h"

#include <cmath>

namespace fenmoor {

#if defined(__x86_64__) || defined(__i386__)

bool hardwareFusedAvailable()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return available;
}

__attribute__((target("fma"))) float fusedHardware(float x, float y, float z)
{
    return __builtin_fmaf(x, y, z);
}

#else

// Other architectures (the Audio Unit's arm64 Macs) have the fused instruction in the base set.
bool hardwareFusedAvailable() { return true; }
float fusedHardware(float x, float y, float z) { return std::fma(x, y, z); }

#endif

FusedPath resolveFusedPath(FusedPath requested)
{
    if (requested == FusedPath::Software) return FusedPath::Software;
    return hardwareFusedAvailable() ? FusedPath::Hardware : FusedPath::Software;
}

}  // namespace fenmoor
