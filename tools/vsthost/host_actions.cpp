/*
 * Lists what a loaded effect reports about itself and renders a sound through it. printAnswers
 * gathers record fields and dispatcher answers into one text line each. renderSound checks the
 * request, prepares the effect and passes the audio to runBlocks, a template that copies it
 * through scratch buffers in the effect's sample type. Both need an effect that has not been
 * closed, since they read its record directly.
 */
#include "host_actions.h"

#include <cstdio>
#include <vector>

namespace fenmoor::vsthost {

// The listing prints its canDo lines in this order. The extern declarations in the header give
// these two constants external linkage, which const objects at namespace scope otherwise lack.
const char* const askedCapabilities[] = {
    "plugAsChannelInsert", "plugAsSend",    "x2in2out",           "mixDryWet", "receiveVstEvents",
    "receiveVstMidiEvent", "sendVstEvents", "receiveVstTimeInfo", "offline",   "bypass",
    "midiProgramNames",
};
const int askedCapabilityCount = sizeof askedCapabilities / sizeof askedCapabilities[0];

namespace {

// Reads the identifier from its high byte down and puts '?' for bytes outside printable ASCII:
// 0x41420043 gives "AB?C". The unsigned cast keeps a negative identifier's sign out of the shifts.
std::string fourChars(VstInt32 id)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xff);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// Names the known bits in table order and reports the remainder in hex, so an unlisted bit still
// shows: hasEditor plus an unlisted 0x2 gives "hasEditor other 0x2". Zero gives an empty string.
std::string flagNames(VstInt32 flags)
{
    static const struct {
        VstInt32 bit;
        const char* name;
    } known[] = {
        {effFlagsHasEditor, "hasEditor"},
        {effFlagsCanReplacing, "canReplacing"},
        {effFlagsProgramChunks, "programChunks"},
        {effFlagsIsSynth, "isSynth"},
        {effFlagsNoSoundInStop, "noSoundInStop"},
        {effFlagsCanDoubleReplacing, "canDoubleReplacing"},
    };
    std::string names;
    VstInt32 rest = flags;
    for (const auto& k : known)
        if (flags & k.bit) {
            names += std::string(names.empty() ? "" : " ") + k.name;
            rest &= ~k.bit;
        }
    if (rest) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(rest));
        names += std::string(names.empty() ? "" : " ") + "other " + hex;
    }
    return names;
}

}  // namespace

void printAnswers(VstPlugin& plugin, std::ostream& out)
{
    AEffect* e = plugin.effect();
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(e->uniqueID));
    out << "name: " << plugin.effectName() << "\n"
        << "vendor: " << plugin.vendorString() << "\n"
        << "product: " << plugin.productString() << "\n"
        << "vendor version: " << plugin.dispatch(effGetVendorVersion) << "\n"
        << "vst version: " << plugin.dispatch(effGetVstVersion) << "\n"
        << "category: " << plugin.dispatch(effGetPlugCategory) << "\n"
        << "unique id: " << fourChars(e->uniqueID) << " (" << hex << ")\n"
        << "record version: " << e->version << "\n"
        << "inputs: " << e->numInputs << "\n"
        << "outputs: " << e->numOutputs << "\n"
        << "programs: " << e->numPrograms << "\n"
        << "parameters: " << e->numParams << "\n";
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(e->flags));
    out << "flags: " << hex << " " << flagNames(e->flags) << "\n"
        << "initial delay: " << e->initialDelay << "\n"
        << "tail size: " << plugin.dispatch(effGetTailSize) << "\n"
        << "program name: " << plugin.programName() << "\n";
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        char value[32];
        // Nine significant digits are enough to recover a float exactly from its text.
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(plugin.getParameter(i)));
        out << "parameter " << i << ": name \"" << plugin.parameterName(i) << "\" value " << value
            << " display \"" << plugin.parameterDisplay(i) << "\" label \""
            << plugin.parameterLabel(i) << "\"\n";
    }
    for (int i = 0; i < askedCapabilityCount; ++i)
        out << "canDo " << askedCapabilities[i] << ": " << plugin.canDo(askedCapabilities[i])
            << "\n";
}

namespace {

// Needs a positive block, or the loop would not advance, and at least one input channel;
// renderSound checks both. The output gets exactly as many frames as the input.
template <typename Sample>
void runBlocks(VstPlugin& plugin, const Sound& input, VstInt32 block, Sound& output)
{
    AEffect* e = plugin.effect();
    const int ins = e->numInputs, outs = e->numOutputs;
    const size_t frames = input.frames();
    std::vector<std::vector<Sample>> inBuf(ins > 0 ? ins : 0, std::vector<Sample>(block));
    std::vector<std::vector<Sample>> outBuf(outs, std::vector<Sample>(block));
    std::vector<Sample*> inPtr, outPtr;
    for (auto& b : inBuf) inPtr.push_back(b.data());
    for (auto& b : outBuf) outPtr.push_back(b.data());
    output.channels.assign(outs, std::vector<float>(frames));
    const int available = static_cast<int>(input.channels.size());
    for (size_t start = 0; start < frames; start += static_cast<size_t>(block)) {
        // The last block may be short: 1000 frames in blocks of 512 run as 512 and then 488.
        const size_t n = frames - start < static_cast<size_t>(block) ? frames - start : block;
        for (int c = 0; c < ins; ++c) {
            // With mono input and two effect inputs, c = 1 is not below available = 1, so channel
            // 0 feeds both.
            const std::vector<float>& src = input.channels[c < available ? c : available - 1];
            for (size_t f = 0; f < n; ++f) inBuf[c][f] = static_cast<Sample>(src[start + f]);
        }
        // The choice is made at compile time because each entry point accepts only its own pointer
        // type; an ordinary if would not compile for either Sample.
        if constexpr (sizeof(Sample) == sizeof(float))
            plugin.processFloat(inPtr.data(), outPtr.data(), static_cast<VstInt32>(n));
        else
            plugin.processDouble(inPtr.data(), outPtr.data(), static_cast<VstInt32>(n));
        for (int c = 0; c < outs; ++c)
            for (size_t f = 0; f < n; ++f)
                output.channels[c][start + f] = static_cast<float>(outBuf[c][f]);
    }
}

}  // namespace

// All checks come before the first call into the effect, so a refused request leaves its state
// alone and output untouched.
bool renderSound(VstPlugin& plugin, const Sound& input, const RenderOptions& options, Sound& output,
                 std::string& error)
{
    AEffect* e = plugin.effect();
    if (input.channels.empty()) {
        error = "the input has no channels";
        return false;
    }
    if (options.blockFrames <= 0) {
        error = "the block size must be at least 1 frame";
        return false;
    }
    if (e->numOutputs <= 0 || e->numInputs < 0) {
        error = "the plug-in has no outputs";
        return false;
    }
    if (options.entry == EntryPoint::Double && !(e->flags & effFlagsCanDoubleReplacing)) {
        error = "the plug-in has no double-precision entry point";
        return false;
    }
    // The rate is what the effect is told and what the output is labelled with; the samples are
    // not resampled.
    const double rate = options.sampleRate > 0.0 ? options.sampleRate : input.sampleRate;
    plugin.setSampleRate(static_cast<float>(rate));
    plugin.setBlockSize(options.blockFrames);
    // Rate and block size are set before processing is switched on, so the effect can prepare for
    // them on resume.
    plugin.resume();
    if (options.entry == EntryPoint::Double)
        runBlocks<double>(plugin, input, options.blockFrames, output);
    else
        runBlocks<float>(plugin, input, options.blockFrames, output);
    plugin.suspend();
    output.sampleRate = rate;
    return true;
}

}  // namespace fenmoor::vsthost
