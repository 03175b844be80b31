// The Fenmoor Audio Unit: an effect whose six parameters (global scope, IDs 0..5) are the
// reverb's controls in their own units, with one FenmoorKernel per channel.
//
// Parameter values, kernels, bypass and in-place flags are the effect base's. The unit holds the
// reverb engines of all its channels in one KernelBank, made at Initialize: the kernels of one
// unit always run the same frames with the same settings, so they run side by side, two in one
// engine, and each channel still gives exactly the bits of a kernel of its own. A kernel is its
// channel's place in the bank: its Reset clears that channel and draws its seed. Its version is
// the product's (product_identity.h); latency is 0; the tail time covers the reverb's decay at
// the current controls (tail_time.h).
#pragma once

#include <memory>

#include "au_effect_base.h"
#include "block_settings.h"
#include "controls.h"
#include "kernel_bank.h"
#include "product_identity.h"

namespace fenmoor::au {

// Registration codes and version of the unit (also in the bundle's Info.plist).
constexpr OSType componentType = auType;
constexpr OSType componentSubType = auSubType;
constexpr OSType componentManufacturer = auManufacturer;
constexpr UInt32 unitVersion = auVersion;

// The parameter flags word: readable, writable, name given as a constant string.
constexpr UInt32 parameterFlags = kAudioUnitParameterFlag_IsReadable |
                                  kAudioUnitParameterFlag_IsWritable |
                                  kAudioUnitParameterFlag_HasCFNameString;

class Fenmoor : public ausdk::AUEffectBase {
public:
    // [main-thread] Elements made, six indexed global parameters at their defaults.
    explicit Fenmoor(AudioComponentInstance instance);

    UInt32 Version() override { return unitVersion; }
    AudioComponentDescription GetComponentDescription() const override;
    // Makes the kernels (effect base) and the engines of every channel, then resets them all.
    OSStatus Initialize() override;
    // Deletes the kernels (effect base) and the engines.
    void Cleanup() override;
    // Sets the readable and writable flags first, so a refused call leaves them set.
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& info) override;
    // No parameter has value strings.
    OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                      CFArrayRef* strings) override;
    Float64 GetLatency() override;
    // [thread-safe] From the current parameters and sample rate.
    Float64 GetTailTime() override;
    bool SupportsTail() override { return true; }
    ausdk::AUKernelBase* NewKernel() override;
    // [audio-thread] Reads the sample rate and the parameters once, then runs every channel's
    // engine over the slice. The silence flag is left alone.
    void ProcessChannels(const Float32* const* sources, Float32* const* destinations,
                         UInt32 channels, UInt32 frames, UInt32 stride, bool& silence) override;

    // One channel of the reverb: its place in the unit's engines.
    class FenmoorKernel : public ausdk::AUKernelBase {
    public:
        explicit FenmoorKernel(Fenmoor* owner) : AUKernelBase(owner), unit_(owner) {}
        // Clears this channel's engine and draws its noise seed from the C library's rand.
        void Reset() override;

    private:
        Fenmoor* unit_;
    };

private:
    // The current parameter values, in control order.
    void CurrentControls(float controls[controlCount]);
    // [audio-thread] The block values of a slice, from the sample rate and the parameters.
    BlockSettings SliceSettings();

    std::unique_ptr<KernelBank> engines_;  // while initialised: every channel's engine
};

}  // namespace fenmoor::au
