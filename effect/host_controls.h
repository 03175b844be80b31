// What hosts are shown of each control beyond its name, range, default and unit (controls.h):
// whether a host shows it in whole steps or as a continuous value, the symbol a description
// names it by (a lower-case identifier, the LV2 port symbol), and one line describing it. Every
// format adapter and the LV2 description generator read this table.
#pragma once

#include <cstdint>

#include "controls.h"

namespace fenmoor {

struct HostControl {
    // Shown in whole steps 0..steps of the control table. Predlay has whole prime indices too,
    // but its untruncated value also sets the early diffusers' lengths, so two values of one
    // index can sound different: hosts see it continuous and every stored value passes exactly.
    bool shownStepped;
    const char* symbol;       // lower-case identifier, unique among the controls
    const char* description;  // one sentence, for a host's tooltip or a description file
};

inline constexpr HostControl hostControls[controlCount] = {
    {true, "damping", "Decay of the tail in whole steps; step 0 leaves only the diffusers."},
    {true, "unsolid", "Lane filter that thins the low end: how many of the four lanes it treats."},
    {true, "unreflc", "Lane filter that darkens the tail: how many of the four lanes it treats."},
    {false, "predelay",
     "Predelay as the stored value 0 to 1: the prime index is the value times 998, and the "
     "untruncated product also sets the diffuser lengths."},
    {false, "dry_wet", "Share of the reverberated signal, 0 to 1."},
    {false, "distance", "Distance smoother, 0 to 1: (value times 7.28) squared smoothing stages."},
};

// [thread-safe] Whether hosts see the control in whole steps (false for a bad index).
constexpr bool shownStepped(int control)
{
    return isControlIndex(control) && hostControls[control].shownStepped;
}

// [thread-safe] The highest step hosts see: the table's steps for a stepped control, 0 for a
// continuous one or a bad index.
constexpr int32_t shownSteps(int control)
{
    return shownStepped(control) ? controlSpecs[control].steps : 0;
}

constexpr bool stepsWhereShown()
{
    for (int control = 0; control < controlCount; ++control)
        if (hostControls[control].shownStepped && controlSpecs[control].steps == 0) return false;
    return true;
}
static_assert(stepsWhereShown(), "a control shown stepped has whole steps in the control table");

}  // namespace fenmoor
