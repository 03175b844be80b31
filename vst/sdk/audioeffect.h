// Base class of an effect: owns the AEffect record the host sees and routes the host's calls
// through it to the virtual operations below. Every operation has a safe default, and every
// request that nothing here handles answers 0.
//
// Threads, as hosts call them:
//   [main-thread]  dispatcher requests (open, close, set-up, queries, chunks)
//   [audio-thread] processReplacing, processDoubleReplacing
//   [thread-safe]  setParameter, getParameter
#pragma once

#include "aeffect.h"

class AudioEffect {
public:
    // numPrograms and numParams go into the record; the record starts with one input, two
    // outputs, the replacing flag, identifier 'NoEf' and version 1.
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }

    // [main-thread] One host request; pointer arguments are checked here before any operation
    // sees them.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setSampleRate(float rate) { sampleRate = rate; }
    // The effect runs any block size it is given, so the host's maximum is not kept.
    virtual void setBlockSize(VstInt32) {}
    float getSampleRate() const { return sampleRate; }

    // [audio-thread] inputs[c] and outputs[c] for each channel; sampleFrames may be 0.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);

    // [thread-safe]
    virtual void setParameter(VstInt32 index, float value);
    virtual float getParameter(VstInt32 index);

    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    // name holds kVstMaxProgNameLen + 1 characters in both.
    virtual void setProgramName(const char* name);
    virtual void getProgramName(char* name);

    // text holds kVstMaxParamStrLen + 1 characters. The defaults write the empty text.
    virtual void getParameterLabel(VstInt32 index, char* text);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);

    // getChunk puts the address of the effect's own bytes into *data and answers their count
    // (0: no chunk); setChunk reads at most byteSize bytes of data. Neither pointer is null.
    virtual VstInt32 getChunk(void** data, bool isPreset);
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset);

    // Set-up of the record, for the constructor of an effect.
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 count) { cEffect.numInputs = count; }
    void setNumOutputs(VstInt32 count) { cEffect.numOutputs = count; }
    void canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }

    // The host's version answer; a host that answers 0 counts as version 1.
    VstInt32 getMasterVersion();

protected:
    void setFlag(VstInt32 flag, bool state);
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    static constexpr float defaultSampleRate = 44100.0f;

    audioMasterCallback audioMaster;
    AEffect cEffect;
    float sampleRate = defaultSampleRate;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
};

// Provided by the program: builds its effect, or answers null.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
