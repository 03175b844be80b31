// The VST 2.x layer on top of AudioEffect: identity and capability questions, processing
// precision, and the other 2.x requests, each with the answer an effect that overrides nothing
// gives (0, false or "don't know" for anything not handled).
#pragma once

#include "audioeffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    // [main-thread] Handles the 2.x requests, passes the rest to AudioEffect.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // Asks the host for MIDI events only if the effect is an instrument or says it receives
    // MIDI events.
    void resume() override;

    // name holds kVstMaxEffectNameLen + 1, the other two kVstMaxVendorStrLen + 1 and
    // kVstMaxProductStrLen + 1 characters. false: the buffer is left alone.
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstPlugCategory getPlugCategory();

    // 1 yes, -1 no, 0 don't know. text is never null.
    virtual VstInt32 canDo(const char*) { return 0; }

    virtual bool canParameterBeAutomated(VstInt32) { return true; }
    virtual bool string2parameter(VstInt32, char*) { return false; }
    virtual bool getProgramNameIndexed(VstInt32, VstInt32, char*) { return false; }
    virtual bool setBypass(bool) { return false; }
    virtual bool setProcessPrecision(VstInt32) { return false; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
};
