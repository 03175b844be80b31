/*
 * Connects the plain C record a host holds to a C++ effect object. The constructor fills the
 * record with the free functions below and the object's own address; each of those that does work
 * finds the object again through the record and calls the matching virtual method. Requests enter
 * at the most derived dispatcher(), which passes on what it does not take itself. effClose deletes
 * the object and the record inside it, so it must be the host's last call.
 */
#include "audioeffect.h"

#include <cstring>
#include <new>

#include "vst_text.h"

namespace {

// Stays in the record unless the derived constructor calls setUniqueID(), as Fenmoor's does.
constexpr VstInt32 defaultUniqueId = fourCharCode('N', 'o', 'E', 'f');
constexpr VstInt32 identifyAnswer = fourCharCode('N', 'v', 'E', 'f');

// Gives null for a missing record, a wrong magic or an empty object field, and callers then do
// nothing or answer 0. The constructor stores an AudioEffect pointer as void*, so the cast back
// must name AudioEffect and not a derived class.
AudioEffect* effectOf(AEffect* e)
{
    if (!e || e->magic != kEffectMagic) return nullptr;
    return static_cast<AudioEffect*>(e->object);
}

// No exception may cross into the host: a request that fails answers 0, a call that fails
// does nothing.
VstIntPtr VSTCALLBACK dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                     void* ptr, float opt)
{
    AudioEffect* effect = effectOf(e);
    if (!effect) return 0;
    try {
        // close() runs through the dispatcher while the object is still whole, and only then is it
        // deleted. The record e is a member of that object, so nothing may read it after the
        // delete. The virtual destructor lets the delete end the derived effect too.
        if (opcode == effClose) {
            effect->dispatcher(opcode, index, value, ptr, opt);
            delete effect;
            return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

// The old accumulating entry point: it is never advertised, so it leaves the buffers alone.
void VSTCALLBACK processAccumulating(AEffect*, float**, float**, VstInt32) {}

void VSTCALLBACK processEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* effect = effectOf(e)) effect->processReplacing(inputs, outputs, frames);
}

void VSTCALLBACK processEffectDouble(AEffect* e, double** inputs, double** outputs, VstInt32 frames)
{
    if (AudioEffect* effect = effectOf(e)) effect->processDoubleReplacing(inputs, outputs, frames);
}

void VSTCALLBACK setEffectParameter(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* effect = effectOf(e)) effect->setParameter(index, value);
}

float VSTCALLBACK getEffectParameter(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = effectOf(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

// VstIntPtr has 64 bits on 64-bit builds, where a plain cast would keep only the low half:
// 4294967296 would turn into 0, but here it becomes 2147483647.
VstInt32 clampToInt32(VstIntPtr value)
{
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<VstInt32>(value);
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    // Clearing the whole record first leaves the fields not set below, such as initialDelay, the
    // host's own fields and the future bytes, at 0.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processAccumulating;
    cEffect.setParameter = setEffectParameter;
    cEffect.getParameter = getEffectParameter;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    // The record points back at its owner, so a copied effect would carry a record that leads to
    // the first one; the class forbids copying.
    cEffect.object = this;
    cEffect.uniqueID = defaultUniqueId;
    cEffect.version = 1;
    cEffect.processReplacing = processEffect;
    // Filled in for every effect, whether or not it handles doubles; the host goes by
    // effFlagsCanDoubleReplacing, which starts clear.
    cEffect.processDoubleReplacing = processEffectDouble;
}

AudioEffect::~AudioEffect()
{
    // A host that keeps the record after closing finds it no longer valid.
    cEffect.magic = 0;
    cEffect.object = nullptr;
}

// Leaves the outputs untouched, so an effect must override this before it turns on
// canDoubleReplacing().
void AudioEffect::processDoubleReplacing(double**, double**, VstInt32) {}
void AudioEffect::setParameter(VstInt32, float) {}
float AudioEffect::getParameter(VstInt32) { return 0.0f; }
void AudioEffect::setProgramName(const char*) {}
void AudioEffect::getProgramName(char* name) { vst_strncpy(name, "", kVstMaxProgNameLen); }
void AudioEffect::getParameterLabel(VstInt32, char* text)
{
    vst_strncpy(text, "", kVstMaxParamStrLen);
}
void AudioEffect::getParameterDisplay(VstInt32, char* text)
{
    vst_strncpy(text, "", kVstMaxParamStrLen);
}
void AudioEffect::getParameterName(VstInt32, char* text)
{
    vst_strncpy(text, "", kVstMaxParamStrLen);
}
VstInt32 AudioEffect::getChunk(void**, bool) { return 0; }
VstInt32 AudioEffect::setChunk(void*, VstInt32, bool) { return 0; }

// Changes only the given bits, so set-up calls can come in any order: the starting flags 16
// (replacing) with 32 (chunks) added give 48, and clearing 16 then leaves 32.
void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

// Passes the effect's own record so the host can tell who is calling. With no callback it answers
// 0, which getMasterVersion() turns into version 1.
VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion()
{
    const VstIntPtr version = callHost(audioMasterVersion, 0, 0, nullptr, 0.0f);
    return version == 0 ? 1 : clampToInt32(version);
}

// The argument that carries the data depends on the request: the sample rate comes in opt, the
// block size in value, texts in ptr. Operations without a result answer 0, the same as an unknown
// request.
VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram:
        // The range is tested on the full-width value before the cast, so a large number cannot
        // wrap round to a valid program.
        if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName:
        if (text) setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text) getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text) getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text) getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text) getParameterName(index, text);
        return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(clampToInt32(value)); return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effIdentify: return identifyAnswer;
    // Here ptr is where the effect writes the address of its bytes, while for effSetChunk it is
    // the data itself and value is the length. A nonzero index means one program and not the whole
    // bank. A negative length passes through the clamp, so setChunk() has to cope with it, as
    // Fenmoor's does.
    case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk: return ptr ? setChunk(ptr, clampToInt32(value), index != 0) : 0;
    default: return 0;
    }
}
