// One effect instance of a loaded plug-in, with the host side of the interface: the host
// callback, typed requests and both processing entry points.
//
// Threads: create, requests and close on one [main-thread]; processFloat / processDouble on one
// [audio-thread] at a time; setParameter / getParameter from any thread ([thread-safe]).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "aeffect.h"
#include "vst_library.h"

namespace fenmoor::vsthost {

// How the host answers the effect's questions.
struct HostConfig {
    VstIntPtr versionAnswer = kVstVersion;  // audioMasterVersion (some hosts answer 2)
    float sampleRate = 44100.0f;            // audioMasterGetSampleRate
    VstInt32 blockSize = 1024;              // audioMasterGetBlockSize
    // Runs first on every callback; a non-empty answer replaces the host's own (tests use it
    // to call back into an effect from inside the callback).
    std::function<bool(AEffect* effect, VstInt32 opcode, VstIntPtr& answer)> hook;
};

class VstPlugin {
public:
    // Calls the library's entry point with this host's callback. Null and a one-line reason
    // when the entry point gives no effect or the record is not a VST 2.4 effect record.
    static std::unique_ptr<VstPlugin> create(const host::DynamicLibrary& library, HostConfig config,
                                             std::string& error);
    ~VstPlugin();  // closes the effect unless close() already ran
    VstPlugin(const VstPlugin&) = delete;
    VstPlugin& operator=(const VstPlugin&) = delete;

    AEffect* effect() const { return effect_; }
    HostConfig& config() { return config_; }
    // Callbacks received from the effect so far, by opcode (index = opcode, up to 64).
    const std::vector<int>& callbackCounts() const { return callbackCounts_; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    void open() { dispatch(effOpen); }
    void close();  // effClose; the record is gone afterwards
    void setSampleRate(float rate);
    void setBlockSize(VstInt32 frames);
    void resume() { dispatch(effMainsChanged, 0, 1); }
    void suspend() { dispatch(effMainsChanged, 0, 0); }

    // Text answers, read into a large zeroed buffer; empty when the effect writes nothing.
    std::string text(VstInt32 opcode, VstInt32 index = 0);
    std::string effectName() { return text(effGetEffectName); }
    std::string vendorString() { return text(effGetVendorString); }
    std::string productString() { return text(effGetProductString); }
    std::string programName() { return text(effGetProgramName); }
    std::string parameterName(VstInt32 i) { return text(effGetParamName, i); }
    std::string parameterLabel(VstInt32 i) { return text(effGetParamLabel, i); }
    std::string parameterDisplay(VstInt32 i) { return text(effGetParamDisplay, i); }
    VstIntPtr canDo(const std::string& word);

    void setParameter(VstInt32 index, float value) { effect_->setParameter(effect_, index, value); }
    float getParameter(VstInt32 index) { return effect_->getParameter(effect_, index); }

    // The effect's chunk copied out (empty when it gives none); setChunk hands bytes over.
    std::vector<unsigned char> getChunk(bool isPreset);
    VstIntPtr setChunk(const std::vector<unsigned char>& bytes, bool isPreset);

    // [audio-thread] One block through either entry point; nothing allocated here.
    void processFloat(float** inputs, float** outputs, VstInt32 frames);
    void processDouble(double** inputs, double** outputs, VstInt32 frames);

private:
    explicit VstPlugin(HostConfig config);
    static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt);
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr);

    HostConfig config_;
    AEffect* effect_ = nullptr;
    std::vector<int> callbackCounts_;
};

}  // namespace fenmoor::vsthost
