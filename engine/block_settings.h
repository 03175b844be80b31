// Block setup: the values the engine uses for one whole processing call, derived once at the
// start of the call from the six control values and the sample rate.
//
// Three derivation rules exist, one per deliverable:
//   - VST, 64-bit build: normalised controls, cycle step formed in single precision;
//   - VST, 32-bit build: normalised controls, cycle step formed in double precision;
//   - Audio Unit: controls in their own units, double-precision sample rate.
// The VST double-precision entry point forms its early-stage bypass test from a double product.
//
// Out-of-range controls are made safe here: each value is clamped into its published range and
// a NaN takes the control's default, so no table is ever indexed outside its bounds. Values
// inside the ranges are used exactly as they are.
#pragma once

#include <cstdint>
#include <cstring>

#include "controls.h"

namespace fenmoor {

struct BlockSettings {
    float cycleStep = 1.0f;        // per-sample increment of the cycle accumulator
    int32_t predelayLength = 3;    // wrap bound of predelayLine, a prime 3..7919
    int32_t diffuserLength1 = 3;   // wrap bound of diffuser1, a prime 3..1873
    int32_t diffuserLength2 = 3;   // wrap bound of diffuser2, a prime 3..887
    int32_t diffuserLength3 = 3;   // wrap bound of diffuser3, a prime 3..617
    bool bypassEarly = true;       // early-stage output replaced by the input sample
    float dampingValue = 0.0f;     // damping step as a number
    float feedbackGain = 0.0625f;  // gain on the lane feedback entering stage A
    int32_t unsolidStep = 4;       // lanes treated by the UnSolid filter (treatsLanes)
    int32_t unreflcStep = 4;       // lanes treated by the UnReflc filter (treatsLanes)
    float wetAmount = 0.5f;        // share of the wet signal in the mix
    int32_t distanceCount = 0;     // whole smoothing stages, 0..52
    float distanceFrac = 0.0f;     // weight of the fractional smoothing stage, 0 up to below 1
};

// Whether a lane filter's step (unsolidStep, unreflcStep) has it treat any lane: steps 0..3
// treat four lanes down to one; any other step, none.
constexpr bool treatsLanes(int32_t laneStep) { return laneStep >= 0 && laneStep <= 3; }

// How the VST cycle step is formed: single precision (64-bit build) or double (32-bit build).
enum class CycleStepPrecision { Single, Double };

// Which VST entry point asks: the double-precision one forms the bypass test in double.
enum class VstEntryPrecision { Single, Double };

// The cycle step rule of this build's pointer size.
constexpr CycleStepPrecision nativeCycleStepPrecision =
    sizeof(void*) == 8 ? CycleStepPrecision::Single : CycleStepPrecision::Double;

// VST rule: controls[i] are the stored normalised values (0..1), sampleRate as the host set it.
BlockSettings vstBlockSettings(const float controls[controlCount], float sampleRate,
                               CycleStepPrecision cycle, VstEntryPrecision entry);

// The VST rule's settings of the last block, derived again only when a stored value (compared
// bit for bit, so a NaN matches itself), the rate or a precision changed: hosts that split
// blocks at every parameter event call with the same values many times. [audio-thread] One
// processing thread uses a cache.
class VstSettingsCache {
public:
    const BlockSettings& settings(const float controls[controlCount], float sampleRate,
                                  CycleStepPrecision cycle, VstEntryPrecision entry)
    {
        uint32_t rate;
        std::memcpy(&rate, &sampleRate, sizeof rate);
        // Compared where they are, with no copy of them made first; the precisions word of a
        // cache that never derived matches no call.
        if (std::memcmp(controls, controls_, sizeof controls_) != 0 || rate != rate_ ||
            precisions(cycle, entry) != precisions_)
            derive(controls, sampleRate, cycle, entry);
        return settings_;
    }

private:
    static constexpr uint32_t precisions(CycleStepPrecision cycle, VstEntryPrecision entry)
    {
        return (cycle == CycleStepPrecision::Double ? 1u : 0u) |
               (entry == VstEntryPrecision::Double ? 2u : 0u);
    }
    void derive(const float controls[controlCount], float sampleRate, CycleStepPrecision cycle,
                VstEntryPrecision entry);

    // The stored values of the last derivation, bit for bit.
    uint32_t controls_[controlCount] = {};
    uint32_t rate_ = 0;
    uint32_t precisions_ = ~0u;
    BlockSettings settings_;
};

// Audio Unit rule: controls[i] are in their own units (Damping 0..9, ..., Predlay 0..998, ...).
BlockSettings auBlockSettings(const float controls[controlCount], double sampleRate);

// The sample rates the engine runs at, in Hz; at any other rate (or a NaN) the cycle step falls
// back to that of 48000 Hz.
constexpr double minSampleRate = 1.0;
constexpr double maxSampleRate = 1.0e9;
bool usableSampleRate(double sampleRate);

// The cycle step alone, by each rule (exposed for tests).
float cycleStepSingle(float sampleRate);
float cycleStepDouble(float sampleRate);
float cycleStepAu(double sampleRate);

// The Audio Unit control value the block setup actually uses: clamped into range, NaN to the
// default (usableVstValue in controls.h is the VST rule's).
float safeNativeControl(int index, float value);

}  // namespace fenmoor
