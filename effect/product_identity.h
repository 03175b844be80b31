// Who the product is, the same in every plug-in format: names hosts show, the VST 2 unique
// identifier (which the VST 3 class identifier is built from), and the version.
#pragma once

#include <cstdint>

namespace fenmoor {

inline constexpr const char* effectName = "Fenmoor";
inline constexpr const char* vendorName = "larkspire";
inline constexpr const char* productName = "larkspire Fenmoor";
// 'fnmr', first character in the top byte.
inline constexpr int32_t vst2UniqueId = ('f' << 24) | ('n' << 16) | ('m' << 8) | 'r';

}  // namespace fenmoor
