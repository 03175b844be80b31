// The fused multiply-add x * y + z, rounded once, in the forms the engine uses.
//
//   FusedForm::Single         the single-precision fused multiply-add (VST builds);
//   FusedForm::DoubleRounded  evaluated in double on the widened operands, rounded to single
//                             (Audio Unit). The product of two floats is exact in double, so this
//                             needs no fused instruction.
//
// The single form runs on the CPU's fused instruction when it has one (chosen at run time, once
// per engine) and otherwise on fusedSoftware(), which gives the same, correctly rounded result.
// The C library's fmaf is never used: it is not correctly rounded on every platform.
#pragma once

#include <cstdint>
#include <cstring>

// Code that runs the x86 fused instruction is compiled for it function by function; on other
// architectures the fused operation is part of the base instruction set.
#if defined(__x86_64__) || defined(__i386__)
#define FENMOOR_FMA_TARGET __attribute__((target("fma")))
#else
#define FENMOOR_FMA_TARGET
#endif

namespace fenmoor {

enum class FusedForm { Single, DoubleRounded };
enum class FusedPath { Automatic, Hardware, Software };

// True when this CPU (and its operating system) can run the fused instruction.
bool hardwareFusedAvailable();

// Automatic becomes Hardware or Software; Hardware without the instruction becomes Software.
FusedPath resolveFusedPath(FusedPath requested);

// Correctly rounded single-precision x * y + z without a fused instruction: the exact double
// product, an error-free sum with z, and the sum rounded to odd before the one rounding to
// single. Needs double arithmetic in SSE2 (never x87) on 32-bit x86.
inline float fusedSoftware(float x, float y, float z)
{
    const double p = static_cast<double>(x) * static_cast<double>(y);  // exact
    const double zd = static_cast<double>(z);
    double s = p + zd;
    const double v = s - p;
    const double e = (p - (s - v)) + (zd - v);  // s + e == p + z exactly
    if (e < 0.0 || e > 0.0) {                   // not "e != 0": an infinite sum gives NaN here
        uint64_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        if ((bits & 1u) == 0) {
            // Round to odd: move one unit toward the exact value.
            if ((e > 0.0) == (s > 0.0))
                ++bits;
            else
                --bits;
            std::memcpy(&s, &bits, sizeof bits);
        }
    }
    return static_cast<float>(s);
}

// The Audio Unit's fused operation.
inline float fusedViaDouble(float x, float y, float z)
{
    return static_cast<float>(static_cast<double>(x) * static_cast<double>(y) +
                              static_cast<double>(z));
}

// 2 * x + z by the Audio Unit's fused operation, in two single-precision additions with the
// same result: 2 * x is exact in single precision (for |x| below 2^127, far above anything the
// engine holds), and a sum of two floats formed in double and rounded once to single is the
// correctly rounded single sum, since double carries more than twice single's precision.
inline float twicePlusViaDouble(float x, float z) { return (x + x) + z; }

// The hardware single-precision fused multiply-add (only where hardwareFusedAvailable()).
float fusedHardware(float x, float y, float z);

}  // namespace fenmoor
