// The C library's rand and srand with the golden table's generator (state * 214013 + 2531011,
// bits 16..30, as the Windows C runtime has them), or with macOS's, defined by a Linux test
// program and exported from it, so that the plug-in under test draws its noise seeds here. Test
// programs only.
#include "reference_rand.h"

#include <cstdint>

#include "golden.h"

namespace {
uint32_t randState = 1;
bool macos = false;
}  // namespace

void fenmoor::testhooks::useMacosRand(bool on) { macos = on; }

extern "C" int rand(void)
{
    if (macos) return fenmoor::golden::macosRandDraw();
    randState = randState * 214013u + 2531011u;
    return static_cast<int>((randState >> 16) & 0x7fffu);
}

extern "C" void srand(unsigned seed)
{
    randState = seed;
    fenmoor::golden::seedMacosRand(seed);
}
