// The VST 2.4 effect: one stereo reverb in one host slot.
//
// A thin adapter on the shared stereo effect (values, state, block setup, engine): it owns the
// name of its single program, the capability words it answers yes to and the buffer it hands
// out as its chunk. Nothing of the engine is allocated apart from the object; only the
// capability words live outside it.
//
// Threads:
//   [main-thread]  construction, destruction and every dispatcher request
//   [audio-thread] processReplacing, processDoubleReplacing
//   [thread-safe]  setParameter, getParameter (one relaxed 32-bit store or load each)
#pragma once

#include <set>
#include <string>

#include "audioeffectx.h"
#include "controls.h"
#include "product_identity.h"
#include "stereo_effect.h"

class Fenmoor : public AudioEffectX {
public:
    static constexpr VstInt32 uniqueId = fenmoor::vst2UniqueId;
    static constexpr VstInt32 vendorVersion = fenmoor::vst2VendorVersion;
    static constexpr VstInt32 chunkBytes = fenmoor::StereoEffect::stateBytes;

    explicit Fenmoor(audioMasterCallback audioMaster);
    ~Fenmoor() override;

    // [audio-thread] Both channels of one block: inputs[0..1] and outputs[0..1], which may be
    // the same buffers. Controls and sample rate are read once, at the start of the block.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;

    // [main-thread] The host's rate, kept by the base and handed to the effect.
    void setSampleRate(float rate) override;

    // [thread-safe] Indices 0..5; a value is stored and reported unchanged, even outside 0..1
    // (the block setup makes it safe). Other indices store nothing and read 0.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;

    // text holds kVstMaxParamStrLen + 1 characters; an index outside 0..5 leaves it alone.
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    // The six controls as little-endian floats in index order, 24 bytes. The bytes belong to
    // the instance and stay valid until the next getChunk or the instance's end.
    VstInt32 getChunk(void** data, bool isPreset) override;
    // Reads the whole values within byteSize (at most six), each clamped into 0..1.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return vendorVersion; }
    VstInt32 canDo(const char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

private:
    char programName[kVstMaxProgNameLen + 1];
    std::set<std::string> capabilities;
    unsigned char chunk[chunkBytes];
    fenmoor::StereoEffect effect;
};
