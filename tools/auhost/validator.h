// The checks a macOS validator makes of an effect unit, run through this host on a Linux
// library: opening and closing, published parameters, default formats, latency and tail,
// every channel count, layout and sample rate the product supports, refused channel
// configurations, the render checks (slices of 512, 64 and 137 frames at 96000 Hz, 4096 at
// 11025, 48000 and 192000 Hz, a slice larger than the maximum refused), in-place equality,
// bypass, reset and the class-info round trip.
#pragma once

#include <ostream>
#include <string>

#include "au_host.h"

namespace fenmoor::auhost {

// Writes one line per check ("ok ..." or "FAIL ...: reason") and returns the failures.
int validate(const host::DynamicLibrary& library, EntryKind kind, std::ostream& log);

}  // namespace fenmoor::auhost
