// How the six controls appear to a CLAP host. Parameter ids are the control indices.
//
// A control shown stepped (host_controls.h) appears as its whole step (0..steps), and a step the
// host sets becomes one fixed stored value. The others are shown as the stored value itself
// (0..1, continuous): any stored value then passes to the host and back unchanged, even through
// a float.
//
// [thread-safe] Pure functions of the control table.
#pragma once

#include <cstdint>

#include "controls.h"
#include "host_controls.h"

namespace fenmoor::clapfx {

constexpr bool isControlId(uint32_t id) { return id < static_cast<uint32_t>(controlCount); }

double plainMinimum(int index);
double plainMaximum(int index);
double plainDefault(int index);

// The stored value a host value gives: clamped into the range, steps truncated. False for a
// NaN, which changes nothing.
bool storedFromPlain(int index, double plain, float& stored);

// The host value of a stored value, as the block setup uses it (clamped, NaN as the default).
double plainFromStored(int index, float stored);

}  // namespace fenmoor::clapfx
