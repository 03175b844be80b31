// How the six controls appear to a CLAP host. Parameter ids are the control indices.
//
// Damping, UnSolid and UnReflc change the sound only through their whole step, so the host sees
// that step (stepped, 0..9 and 0..4) and a step it sets becomes one fixed stored value. Predlay
// is a prime index too, but the rest of its stored value also sets the diffuser lengths, so it
// is shown, like Dry/Wet and Distnce, as the stored value itself (0..1, continuous): any stored
// value, whole index or not, then passes to the host and back unchanged, even through a float.
//
// [thread-safe] Pure functions of the control table.
#pragma once

#include <cstdint>

#include "controls.h"

namespace fenmoor::clapfx {

constexpr bool isControlId(uint32_t id) { return id < static_cast<uint32_t>(controlCount); }

// Whether the host sees whole steps (true) or the stored value (false).
bool showsSteps(int index);

double plainMinimum(int index);
double plainMaximum(int index);
double plainDefault(int index);

// The stored value a host value gives: clamped into the range, steps truncated. False for a
// NaN, which changes nothing.
bool storedFromPlain(int index, double plain, float& stored);

// The host value of a stored value, as the block setup uses it (clamped, NaN as the default).
double plainFromStored(int index, float stored);

}  // namespace fenmoor::clapfx
