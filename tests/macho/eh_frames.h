// An x86_64 __eh_frame section made ready for the process's unwinder. The unwinder walks CIEs
// and FDEs until a zero length word, and the Mach-O linker puts none after the section, so the
// section is registered as a copy that ends with one. Pointers that are relative to their own
// place (FDE start, CIE personality, FDE LSDA) are moved by the distance the copy moved, so each
// still reaches what it reached in the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fenmoor::macho {

// Copies the `size` bytes at `from` to `to` (room for size + 4 bytes) and ends the copy with a
// zero word. False and a one-line reason for a malformed list or a form not known here (64-bit
// lengths, augmentations other than z, P, L, R, S, pointer forms other than absolute and
// pc-relative ones of 4 or 8 bytes, a 4-byte pointer the copy's distance puts out of reach).
bool copyFrames(const uint8_t* from, size_t size, uint8_t* to, std::string& error);

}  // namespace fenmoor::macho
