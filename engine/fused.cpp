#include "fused.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace fenmoor {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Asked of the processor itself, so no compiler runtime is needed (the macOS toolchain links
// none): the FMA instruction set, and the operating system saving the vector registers it
// uses (OSXSAVE set, and XCR0 with both the SSE and the AVX state).
bool cpuRunsFused()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const unsigned fma = 1u << 12, osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & fma) == 0 || (ecx & osxsave) == 0 || (ecx & avx) == 0) return false;
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0u));
    const unsigned sseAndAvxState = 0x6u;
    return (xcr0Low & sseAndAvxState) == sseAndAvxState;
}

}  // namespace

bool hardwareFusedAvailable()
{
    static const bool available = cpuRunsFused();
    return available;
}

FENMOOR_FMA_TARGET float fusedHardware(float x, float y, float z)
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
