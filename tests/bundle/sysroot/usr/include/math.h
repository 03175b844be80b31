// Stand-in for the macOS C library header <math.h>, written by us for the bundle check: the
// declarations the C++ library's headers and the unit need, with the system's types.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Compiler builtins make these constants, usable in static initialisers without a library call.
#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define INFINITY __builtin_inff()
// A quiet NaN of type float. It compares unequal even to itself, so test with isnan, not ==.
#define NAN __builtin_nanf("")
#define FP_NAN 1
#define FP_INFINITE 2
#define FP_ZERO 3
#define FP_NORMAL 4
#define FP_SUBNORMAL 5
// The builtin takes its five results in a fixed order, with subnormal before zero, unlike the
// numbering above. Swapping the last two would report 0.0f as FP_SUBNORMAL; as written it gives 3,
// and 1e-40f gives 5 because the type of x is kept.
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)
// As function-like macros these would also rewrite a call such as std::isfinite(x), so a C++
// library has to undefine them before declaring functions of the same names.
#define isfinite(x) __builtin_isfinite(x)
#define isinf(x) __builtin_isinf(x)
#define isnan(x) __builtin_isnan(x)
#define isnormal(x) __builtin_isnormal(x)
// Reads the sign bit itself: nonzero for -0.0, although -0.0 < 0 is false.
#define signbit(x) __builtin_signbit(x)
// With a NaN operand this and the next four give 0 without raising the invalid flag that the plain
// < and > operators raise.
#define isgreater(x, y) __builtin_isgreater(x, y)
#define isgreaterequal(x, y) __builtin_isgreaterequal(x, y)
#define isless(x, y) __builtin_isless(x, y)
#define islessequal(x, y) __builtin_islessequal(x, y)
// Not the same as x != y: for a NaN and 1 this gives 0, while != gives true.
#define islessgreater(x, y) __builtin_islessgreater(x, y)
#define isunordered(x, y) __builtin_isunordered(x, y)
typedef float float_t;
typedef double double_t;
// C linkage allows no overloads, so each type has its own name: plain for double, f for float, l
// for long double. A float passed to a plain name is widened to double.
double acos(double);
double asin(double);
double atan(double);
double cos(double);
double sin(double);
double tan(double);
double acosh(double);
double asinh(double);
double atanh(double);
double cosh(double);
double sinh(double);
double tanh(double);
double exp(double);
double exp2(double);
// Keeps the digits that exp(x) - 1 loses near zero: for 1e-20 the subtraction gives 0, this gives
// 1e-20.
double expm1(double);
double log(double);
double log10(double);
double log2(double);
double log1p(double);
double logb(double);
double cbrt(double);
double fabs(double);
double sqrt(double);
double erf(double);
double erfc(double);
double lgamma(double);
double tgamma(double);
double ceil(double);
double floor(double);
// This and rint follow the current rounding mode, by default ties to even, so 2.5 gives 2; round
// takes ties away from zero and gives 3.
double nearbyint(double);
double rint(double);
double round(double);
double trunc(double);
double atan2(double, double);
// The result has the sign of the dividend: fmod(-5, 3) is -2. By contrast remainder uses the
// nearest quotient, here -2, and gives 1.
double fmod(double, double);
double pow(double, double);
double hypot(double, double);
double copysign(double, double);
double fdim(double, double);
// If just one argument is NaN, the other is returned, so fmax and fmin can hide a NaN.
double fmax(double, double);
double fmin(double, double);
double nextafter(double, double);
double remainder(double, double);
// Rounds once, after the addition, so the result may differ in the last bit from x * y + z.
double fma(double, double, double);
// The fraction lies in [0.5, 1) for finite nonzero input: 8.0 gives 0.5 with exponent 4.
double frexp(double, int*);
double ldexp(double, int);
// Both parts keep the sign: -3.25 returns -0.25 and stores -3.0.
double modf(double, double*);
double scalbn(double, int);
double scalbln(double, long);
int ilogb(double);
long lrint(double);
long long llrint(double);
long lround(double);
long long llround(double);
double nan(const char*);
double remquo(double, double, int*);
// The target is long double in all three variants, so a direction finer than the first argument's
// precision isn't rounded away.
double nexttoward(double, long double);

float acosf(float);
float asinf(float);
float atanf(float);
float cosf(float);
float sinf(float);
float tanf(float);
float acoshf(float);
float asinhf(float);
float atanhf(float);
float coshf(float);
float sinhf(float);
float tanhf(float);
float expf(float);
float exp2f(float);
float expm1f(float);
float logf(float);
float log10f(float);
float log2f(float);
float log1pf(float);
float logbf(float);
float cbrtf(float);
float fabsf(float);
float sqrtf(float);
float erff(float);
float erfcf(float);
float lgammaf(float);
float tgammaf(float);
float ceilf(float);
float floorf(float);
float nearbyintf(float);
float rintf(float);
float roundf(float);
float truncf(float);
float atan2f(float, float);
float fmodf(float, float);
float powf(float, float);
float hypotf(float, float);
float copysignf(float, float);
float fdimf(float, float);
float fmaxf(float, float);
float fminf(float, float);
float nextafterf(float, float);
float remainderf(float, float);
float fmaf(float, float, float);
float frexpf(float, int*);
float ldexpf(float, int);
float modff(float, float*);
float scalbnf(float, int);
float scalblnf(float, long);
int ilogbf(float);
long lrintf(float);
long long llrintf(float);
long lroundf(float);
long long llroundf(float);
float nanf(const char*);
float remquof(float, float, int*);
float nexttowardf(float, long double);

// The width depends on the processor: 80-bit extended on Intel Macs, the same as double on Apple
// silicon. Results needing the extra bits don't carry over.
long double acosl(long double);
long double asinl(long double);
long double atanl(long double);
long double cosl(long double);
long double sinl(long double);
long double tanl(long double);
long double acoshl(long double);
long double asinhl(long double);
long double atanhl(long double);
long double coshl(long double);
long double sinhl(long double);
long double tanhl(long double);
long double expl(long double);
long double exp2l(long double);
long double expm1l(long double);
long double logl(long double);
long double log10l(long double);
long double log2l(long double);
long double log1pl(long double);
long double logbl(long double);
long double cbrtl(long double);
long double fabsl(long double);
long double sqrtl(long double);
long double erfl(long double);
long double erfcl(long double);
long double lgammal(long double);
long double tgammal(long double);
long double ceill(long double);
long double floorl(long double);
long double nearbyintl(long double);
long double rintl(long double);
long double roundl(long double);
long double truncl(long double);
long double atan2l(long double, long double);
long double fmodl(long double, long double);
long double powl(long double, long double);
long double hypotl(long double, long double);
long double copysignl(long double, long double);
long double fdiml(long double, long double);
long double fmaxl(long double, long double);
long double fminl(long double, long double);
long double nextafterl(long double, long double);
long double remainderl(long double, long double);
long double fmal(long double, long double, long double);
long double frexpl(long double, int*);
long double ldexpl(long double, int);
long double modfl(long double, long double*);
long double scalbnl(long double, int);
long double scalblnl(long double, long);
int ilogbl(long double);
long lrintl(long double);
long long llrintl(long double);
long lroundl(long double);
long long llroundl(long double);
long double nanl(const char*);
long double remquol(long double, long double, int*);
long double nexttowardl(long double, long double);

#ifdef __cplusplus
}
#endif
