// What a macOS plug-in bundle's imports are bound to in a Linux test process, name by name:
// the C library and the process's C++ runtime where the two systems agree, small stand-ins where
// they do not (Darwin-only names, the std::__1 mutexes, Core Foundation, Apple's arm64 variadic
// convention), and what a test program adds for its format (the Audio Unit host's calls).
//
// An import with no entry here is not bound: the image does not load, and the reason names it.
#pragma once

#include <string>
#include <vector>

#include "macho_image.h"

namespace fenmoor::macho {

struct ExtraImport {
    const char* symbol;  // Mach-O name, leading underscore included
    void* address;
    const char* implementation;  // for the list of bindings
};

// Binds the names of libSystem, libc++ and CoreFoundation, then `extra`; the names in
// `withheld` are left unbound (for a test that the loader refuses an unbound import).
ImportResolver darwinImports(std::vector<ExtraImport> extra = {},
                             std::vector<std::string> withheld = {});

// The bundle's rand: the test program's own (the golden table's generator, or macOS's on
// request), or with `wrong` a generator that differs from both, so a test can show that the
// seed-dependent results tell the generators apart.
void useWrongRand(bool wrong);

// The implementation bound to dyld_stub_binder, which only a lazy import called before being
// bound would reach: it names itself on stderr and aborts.
void* unboundImportTrap();

}  // namespace fenmoor::macho
