// The noise seeds of the renderer's own engine: the C library's rand, reseeded as in a fresh
// process. A Linux process draws glibc's sequence; the Windows build draws the same sequence
// from its own copy of that generator (the Windows C runtime's rand is another one), so that
// both render the same bytes. A plug-in binary loaded with --plugin draws from its own C
// library, as in any host.
#pragma once

namespace fenmoor::render {

void seedDraws(unsigned seed);
int drawSeed();

}  // namespace fenmoor::render
