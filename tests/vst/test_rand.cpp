// The C library's rand and srand as the Windows C runtime has them, defined by the Linux test
// program and exported from it, so that the plug-in's rand resolves here and its noise seeds
// follow the golden table's generator. Test programs only.
#include <cstdint>

namespace {
uint32_t randState = 1;
}

extern "C" int rand(void)
{
    randState = randState * 214013u + 2531011u;
    return static_cast<int>((randState >> 16) & 0x7fffu);
}

extern "C" void srand(unsigned seed) { randState = seed; }
