// A Core Foundation stand-in for a macOS bundle's imports (cf_stand_in.cpp).
#pragma once

#include <vector>

#include "darwin_imports.h"

namespace fenmoor::macho {

// The 20 names: object calls, type IDs, the default allocator, the dictionary callbacks and
// the constant string class.
std::vector<ExtraImport> coreFoundationImports();

}  // namespace fenmoor::macho
