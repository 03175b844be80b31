/*
 * Hosts one effect: create calls the entry point, checks the record and ties it to its VstPlugin,
 * and close ends that link. Requests go out through dispatch, while the effect's questions come in
 * through the static hostCallback, which finds the right instance and passes them to answer. Both
 * sides share config_, so a rate or block size set here is also what the effect hears when it
 * asks.
 */
#include "vst_plugin.h"

#include <cstring>

namespace fenmoor::vsthost {

namespace {

// Opcodes outside 0 to 63 are still answered, just not counted.
constexpr int countedOpcodes = 64;
constexpr size_t textBufferSize = 512;  // larger than any text limit, as hosts pass
constexpr VstInt32 hostVendorVersion = 1;
constexpr VstIntPtr englishLanguage = 1;
constexpr VstInt32 hostTextLimit = 64;

// The host whose effect is being created on this thread: during the entry point the effect
// passes no record, so the callback cannot find its host through one.
thread_local VstPlugin* creatingHost = nullptr;

// Cuts the text at 64 characters and writes the terminator at index 64, because strncpy adds none
// when the text fills the limit. A null ptr is ignored.
void copyHostText(void* ptr, const char* text)
{
    if (!ptr) return;
    auto* out = static_cast<char*>(ptr);
    std::strncpy(out, text, hostTextLimit);
    out[hostTextLimit] = '\0';
}

}  // namespace

VstPlugin::VstPlugin(HostConfig config)
    : config_(std::move(config)), callbackCounts_(countedOpcodes, 0)
{
}

std::unique_ptr<VstPlugin> VstPlugin::create(const host::DynamicLibrary& library, HostConfig config,
                                             std::string& error)
{
    const VstPluginMainProc entry = vstEntry(library);
    if (!entry) {
        error =
            library.path() + " is no VST 2.4 plug-in: it exports neither VSTPluginMain nor main";
        return nullptr;
    }
    std::unique_ptr<VstPlugin> plugin(new VstPlugin(std::move(config)));
    // Saved and restored rather than cleared, so a create nested inside another effect's entry
    // point leaves the outer host in place.
    VstPlugin* previous = creatingHost;
    creatingHost = plugin.get();
    AEffect* effect = entry(hostCallback);
    creatingHost = previous;
    if (!effect) {
        error = library.path() + ": the entry point gave no effect";
        return nullptr;
    }
    // effect_ is still null here, so destroying plugin after a refusal sends no effClose to a
    // record that failed the check.
    if (effect->magic != kEffectMagic) {
        error = library.path() + ": the entry point gave no VST effect record";
        return nullptr;
    }
    // From now on callbacks that pass this record find their host through this field, on whatever
    // thread they arrive.
    effect->resvd1 = reinterpret_cast<VstIntPtr>(plugin.get());
    plugin->effect_ = effect;
    return plugin;
}

VstPlugin::~VstPlugin() { close(); }

// A second call does nothing, which lets the destructor call it after an explicit close.
void VstPlugin::close()
{
    if (!effect_) return;
    effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    effect_ = nullptr;
}

VstIntPtr VSTCALLBACK VstPlugin::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float)
{
    VstPlugin* host = nullptr;
    if (effect && effect->resvd1)
        host = reinterpret_cast<VstPlugin*>(effect->resvd1);
    else
        host = creatingHost;
    // With no host to ask, only the version question gets a real answer.
    if (!host) return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(effect, opcode, index, value, ptr);
}

// Counting comes before the hook, so callbacks the hook answers are counted too. When the hook
// returns false, its answer is dropped and the switch decides.
VstIntPtr VstPlugin::answer(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr)
{
    if (opcode >= 0 && opcode < countedOpcodes) ++callbackCounts_[opcode];
    if (config_.hook) {
        VstIntPtr hooked = 0;
        if (config_.hook(effect, opcode, hooked)) return hooked;
    }
    switch (opcode) {
    case audioMasterVersion: return config_.versionAnswer;
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(config_.sampleRate);
    case audioMasterGetBlockSize: return config_.blockSize;
    case audioMasterGetVendorString: copyHostText(ptr, "larkspire"); return 1;
    case audioMasterGetProductString: copyHostText(ptr, "fenmoor-vsthost"); return 1;
    case audioMasterGetVendorVersion: return hostVendorVersion;
    case audioMasterGetLanguage: return englishLanguage;
    // Every capability question is answered with no.
    case audioMasterCanDo: return -1;
    default: return 0;
    }
}

// After close this returns 0 without calling anything, so requests and text answers come back as
// zero or empty.
VstIntPtr VstPlugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt)
{
    if (!effect_) return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void VstPlugin::setSampleRate(float rate)
{
    // Stored before the effect is told, so a callback made during the request already gets the new
    // rate; setBlockSize does the same.
    config_.sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void VstPlugin::setBlockSize(VstInt32 frames)
{
    config_.blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

std::string VstPlugin::text(VstInt32 opcode, VstInt32 index)
{
    char buffer[textBufferSize] = {};
    dispatch(opcode, index, 0, buffer);
    // Bounds the string even if the effect filled the whole buffer.
    buffer[textBufferSize - 1] = '\0';
    return buffer;
}

VstIntPtr VstPlugin::canDo(const std::string& word)
{
    // The dispatcher takes a non-const pointer, so the effect gets a writable, terminated copy of
    // the word.
    std::vector<char> text(word.begin(), word.end());
    text.push_back('\0');
    return dispatch(effCanDo, 0, 0, text.data());
}

std::vector<unsigned char> VstPlugin::getChunk(bool isPreset)
{
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    // A size of zero or less, or a pointer left null, counts as no chunk.
    if (size <= 0 || !data) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr VstPlugin::setChunk(const std::vector<unsigned char>& bytes, bool isPreset)
{
    std::vector<unsigned char> copy(bytes);  // the effect may not keep or change the host's
    return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(copy.size()),
                    copy.empty() ? nullptr : copy.data());
}

// Unlike dispatch, both process calls use effect_ unchecked, so they need an effect that has not
// been closed. The caller supplies one buffer per effect channel, each at least frames long.
void VstPlugin::processFloat(float** inputs, float** outputs, VstInt32 frames)
{
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

void VstPlugin::processDouble(double** inputs, double** outputs, VstInt32 frames)
{
    effect_->processDoubleReplacing(effect_, inputs, outputs, frames);
}

}  // namespace fenmoor::vsthost
