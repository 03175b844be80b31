/*
 * Adds the later VST 2 requests on top of the base effect. Each request reaches the switch in
 * dispatcher() first, which calls a virtual operation, gives a fixed answer or hands the request
 * to AudioEffect::dispatcher(). resume() also asks the host for MIDI where the effect wants it, so
 * an override that does not call it drops that request.
 */
#include "audioeffectx.h"

namespace {

constexpr VstInt32 noMidiProgram = -1;

}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

void AudioEffectX::resume()
{
    // The synth flag is enough by itself; otherwise canDo() must answer exactly 1, and both 0 and
    // -1 send nothing.
    if ((cEffect.flags & effFlagsIsSynth) || canDo("receiveVstMidiEvent") == 1)
        callHost(audioMasterWantMidi, 0, 1, nullptr, 0.0f);
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    // The && is evaluated before the ?:, so a null text answers 0 and the operation is never
    // called. The other text requests below work the same way.
    case effString2Parameter: return text && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
        return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effConnectInput:
    case effConnectOutput: return 1;
    case effGetPlugCategory: return getPlugCategory();
    case effSetBlockSizeAndSampleRate:
        // A block size of 5000000000 is held at 2147483647. Both setters are virtual, so an effect
        // that overrides setSampleRate() also gets the rate sent this way.
        setBlockSize(value > INT32_MAX ? INT32_MAX : static_cast<VstInt32>(value));
        setSampleRate(opt);
        return 1;
    case effSetBypass: return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString: return text && getVendorString(text) ? 1 : 0;
    case effGetProductString: return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    // 0 stands for "don't know", so a missing text is not reported as a refusal, which would be
    // -1.
    case effCanDo: return text ? canDo(text) : 0;
    case effGetTailSize: return getGetTailSize();
    case effGetVstVersion: return getVstVersion();
    case effGetCurrentMidiProgram: return noMidiProgram;
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    // Echoes the host's count; nothing is stored.
    case effSetTotalSampleToProcess: return value;
    case effSetProcessPrecision: return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    // Everything else (editor, events, pins, speaker arrangements, MIDI names, ...): not handled.
    case effEditGetRect:
    case effEditOpen:
    case effProcessEvents:
    case effGetInputProperties:
    case effGetOutputProperties:
    case effSetSpeakerArrangement:
    case effGetSpeakerArrangement:
    case effGetParameterProperties:
    case effVendorSpecific:
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels: return 0;
    // Opening, closing, programs, parameter texts and chunks reach the base only through this
    // line, so a case added above for one of them replaces the base's handling.
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
