// Construction, end and identity of the effect.
#include "fenmoor.h"

#include "vst_text.h"

namespace {

// With a count of 0 the base dispatcher's range check turns away every effSetProgram request, so
// the current program stays 0 while its name can still be read and changed.
constexpr VstInt32 programCount = 0;
constexpr VstInt32 channelCount = 2;
using fenmoor::effectName;
using fenmoor::productName;
using fenmoor::vendorName;
constexpr const char* defaultProgramName = "Default";

}  // namespace

Fenmoor::Fenmoor(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, programCount, fenmoor::controlCount)
{
    // The effect's noise seeds came from the C library's generator in whatever state the host
    // left it: left channel first, then right.
    effect.setSampleRate(getSampleRate());
    capabilities.insert("plugAsChannelInsert");
    capabilities.insert("plugAsSend");
    capabilities.insert("x2in2out");

    // The base record starts with one input, so both counts are set here, before the host receives
    // the record and reads them.
    setNumInputs(channelCount);
    setNumOutputs(channelCount);
    setUniqueID(uniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    // This flag tells the host to save and restore the controls through getChunk() and setChunk().
    programsAreChunks(true);
    vst_strncpy(programName, defaultProgramName, kVstMaxProgNameLen);
}

Fenmoor::~Fenmoor() = default;

void Fenmoor::setProgramName(const char* name)
{
    vst_strncpy(programName, name, kVstMaxProgNameLen);
}

void Fenmoor::getProgramName(char* name) { vst_strncpy(name, programName, kVstMaxProgNameLen); }

bool Fenmoor::getEffectName(char* name)
{
    vst_strncpy(name, effectName, kVstMaxEffectNameLen);
    return true;
}

bool Fenmoor::getVendorString(char* text)
{
    vst_strncpy(text, vendorName, kVstMaxVendorStrLen);
    return true;
}

bool Fenmoor::getProductString(char* text)
{
    vst_strncpy(text, productName, kVstMaxProductStrLen);
    return true;
}

// Words match whole and by case. Any other word, or null, gets -1, a definite no;
// "receiveVstMidiEvent" is such a word, so AudioEffectX::resume() does not ask the host for MIDI.
VstInt32 Fenmoor::canDo(const char* text)
{
    if (!text) return -1;
    return capabilities.count(std::string(text)) ? 1 : -1;
}
