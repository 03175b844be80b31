// The Fenmoor Audio Unit: an effect whose six parameters (global scope, IDs 0..5) are the
// reverb's controls in their own units, with one FenmoorKernel per channel.
//
// The unit adds no data of its own: parameter values, kernels, bypass and in-place flags are
// the effect base's. Its version is 1.0.0; latency is 0; the tail time covers the reverb's
// decay at the current controls (tail_time.h).
#pragma once

#include "au_effect_base.h"
#include "controls.h"
#include "engine.h"

namespace fenmoor::au {

// Registration codes of the unit (also in the bundle's Info.plist).
constexpr OSType fourCharCode(const char (&code)[5])
{
    return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16) |
           (OSType(uint8_t(code[2])) << 8) | OSType(uint8_t(code[3]));
}
constexpr OSType componentType = fourCharCode("aufx");
constexpr OSType componentSubType = fourCharCode("Fnmr");
constexpr OSType componentManufacturer = fourCharCode("Lksp");
constexpr UInt32 unitVersion = 0x00010000;  // 1.0.0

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
    // Makes the kernels (effect base), then resets them all.
    OSStatus Initialize() override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                             AudioUnitElement element, UInt32& size, bool& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* data) override;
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

    // One channel's reverb: the whole mono engine inside the kernel.
    class FenmoorKernel : public ausdk::AUKernelBase {
    public:
        explicit FenmoorKernel(ausdk::AUEffectBase* owner) : AUKernelBase(owner) {}
        // Clears the engine and draws its noise seed from the C library's rand.
        void Reset() override;
        // Reads the sample rate and the parameters once, then runs the engine. The silence
        // flag is left alone.
        void Process(const Float32* source, Float32* destination, UInt32 frames, UInt32 stride,
                     bool& silence) override;

    private:
        MonoEngine engine_;
    };

private:
    // The current parameter values, in control order.
    void CurrentControls(float controls[controlCount]);
};

}  // namespace fenmoor::au
