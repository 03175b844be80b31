/*
 * Runs a table of checks against an Audio Unit, logs a line for each and counts the failures.
 * Every check receives a newly opened unit and returns a reason, where an empty string means
 * success. Checks that render go through a Session, which carries the stream setup and the render
 * calls, and through Buffers, which holds the input signal and the output. The order that matters
 * is uninitialize, configure, initialize, render, since a setup is refused while the unit is
 * initialised.
 */
#include "validator.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "au_session.h"

namespace fenmoor::auhost {

namespace {

// A reason when a check fails, empty when it passes.
using Check = std::function<std::string(AuInstance&)>;

// Turns a status into a check's result: empty when it is the wanted one, otherwise a sentence such
// as "Render gave -50, expected 0". Callers return it as soon as it is not empty. A check that
// wants a refusal passes the error code it expects as want.
std::string status(const char* what, OSStatus got, OSStatus want = noErr)
{
    if (got == want) return {};
    return std::string(what) + " gave " + std::to_string(got) + ", expected " +
           std::to_string(want);
}

// A deterministic test signal, different per channel.
std::vector<std::vector<float>> signal(UInt32 channels, UInt32 frames)
{
    // One generator state runs on through all the channels, which makes them differ, while the
    // fixed seed makes every call with the same sizes give the same audio.
    std::vector<std::vector<float>> audio(channels, std::vector<float>(frames));
    uint32_t state = 12345;
    for (auto& channel : audio)
        for (float& sample : channel) {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the state are centred on zero and divided by 2^25, which gives
            // samples from -0.25 up to just below 0.25. The first state is 87628868, its top bits
            // are 342300, and the sample is -8046308 / 33554432, about -0.24.
            sample = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 25);
        }
    return audio;
}

// Owns the audio of one render and the channel pointer arrays that Session takes. The pointers
// refer to the vectors' storage, so in and out must not be resized after construction. The output
// starts as silence.
struct Buffers {
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    Buffers(UInt32 channels, UInt32 frames)
        : in(signal(channels, frames)), out(channels, std::vector<float>(frames))
    {
        for (auto& c : in) inPointers.push_back(c.data());
        for (auto& c : out) outPointers.push_back(c.data());
    }
    // False as soon as one output sample is NaN or infinite.
    bool finite() const
    {
        for (const auto& c : out)
            for (float s : c)
                if (!std::isfinite(s)) return false;
        return true;
    }
};

// Renders `slices` of `sliceFrames` at a setup; empty when every render passes.
std::string renderRun(AuInstance& unit, const StreamSetup& setup, UInt32 sliceFrames, int slices,
                      const RenderMode& mode = {})
{
    // The unit may still be initialised from an earlier run, and it would then refuse the new
    // setup. On success this function leaves the unit initialised, which the checks for too many
    // frames and for bypass build on.
    unit.uninitialize();
    Session session(unit);
    if (auto r = status("configure", session.configure(setup)); !r.empty()) return r;
    if (auto r = status("Initialize", unit.initialize()); !r.empty()) return r;
    // Every slice renders the same input again. The output is checked after each slice, before the
    // next render overwrites it.
    Buffers b(setup.channels, sliceFrames);
    for (int i = 0; i < slices; ++i) {
        if (auto r = status("Render", session.render(b.inPointers.data(), b.outPointers.data(),
                                                     sliceFrames, mode));
            !r.empty())
            return r;
        if (!b.finite()) return "output not finite";
    }
    return {};
}

// Reads the published list of ids in two steps, first its size and then its content, and checks
// the info of each id. The comparison of current value and default holds only for a unit on which
// nothing has been set yet, which validate provides by opening a new one.
std::string checkParameters(AuInstance& unit)
{
    UInt32 size = 0;
    if (auto r = status("ParameterList size",
                        unit.getPropertyInfo(kAudioUnitProperty_ParameterList,
                                             kAudioUnitScope_Global, 0, &size, nullptr));
        !r.empty())
        return r;
    // The size is in bytes and an id takes four, so a size of 20 gives room for 5 ids.
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    if (ids.empty()) return "no parameters";
    if (auto r =
            status("ParameterList", unit.getProperty(kAudioUnitProperty_ParameterList,
                                                     kAudioUnitScope_Global, 0, ids.data(), &size));
        !r.empty())
        return r;
    for (AudioUnitParameterID id : ids) {
        AudioUnitParameterInfo info{};
        if (auto r = status("ParameterInfo", unit.get(kAudioUnitProperty_ParameterInfo,
                                                      kAudioUnitScope_Global, id, info));
            !r.empty())
            return r;
        AudioUnitParameterValue value = -1.0f;
        unit.getParameter(id, kAudioUnitScope_Global, 0, &value);
        // The range tests are written as negated comparisons so that a NaN in the minimum, default
        // or maximum also fails them.
        if (info.name[0] == '\0' || !(info.minValue <= info.defaultValue) ||
            !(info.defaultValue <= info.maxValue) || value != info.defaultValue ||
            !(info.flags & kAudioUnitParameterFlag_IsReadable) ||
            !(info.flags & kAudioUnitParameterFlag_IsWritable))
            return "parameter " + std::to_string(id) + " has inconsistent info";
    }
    return {};
}

// Reads properties of a unit that has not been initialised, so the values seen are its defaults.
std::string checkProperties(AuInstance& unit)
{
    // The counts start at 0, so a query that writes nothing fails the comparison with 1 although
    // its status is not looked at.
    UInt32 inputs = 0, outputs = 0;
    unit.get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, inputs);
    unit.get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, outputs);
    if (inputs != 1 || outputs != 1) return "an effect has one input and one output element";
    AudioStreamBasicDescription format{};
    unit.get(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, format);
    if (format.mSampleRate != 44100.0 || !(format.mFormatFlags & kAudioFormatFlagIsFloat))
        return "default format is not 44100 Hz float";
    // Both start at -1, an invalid value, so a query that reports success without writing anything
    // is still caught below.
    Float64 latency = -1.0, tail = -1.0;
    if (auto r = status("Latency",
                        unit.get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, latency));
        !r.empty())
        return r;
    if (auto r = status("TailTime",
                        unit.get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail));
        !r.empty())
        return r;
    // The latency must be exactly zero. A tail may have any length from zero up, but NaN fails the
    // first comparison and infinity fails isfinite.
    if (latency != 0.0 || !(tail >= 0.0) || !std::isfinite(tail)) return "latency or tail invalid";
    UInt32 frames = 0;
    unit.get(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
    if (frames == 0) return "no maximum frames per slice";
    // Only the reading of this property is tested, and the value it returns is not judged.
    OSStatus lastError = -1;
    if (auto r = status("LastRenderError", unit.get(kAudioUnitProperty_LastRenderError,
                                                    kAudioUnitScope_Global, 0, lastError));
        !r.empty())
        return r;
    return {};
}

// Tries every combination of 3 channel counts, 2 layouts and 4 rates, 24 setups in all, with two
// full slices each. The first failure ends the check and its reason names the setup.
std::string checkFormats(AuInstance& unit)
{
    for (UInt32 channels : {1u, 2u, 6u})
        for (bool interleaved : {false, true})
            for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
                const StreamSetup setup{channels, rate, interleaved, 512};
                if (auto r = renderRun(unit, setup, 512, 2); !r.empty())
                    return std::to_string(channels) + " channels at " + std::to_string(int(rate)) +
                           " Hz" + (interleaved ? " interleaved: " : ": ") + r;
            }
    unit.uninitialize();
    return {};
}

// Passes only when initialize answers with the format error. Success or another error code counts
// as a failure.
std::string checkUnequalChannels(AuInstance& unit)
{
    unit.uninitialize();
    Session session(unit);
    session.configure(streamFormat(1, 44100.0, false), streamFormat(2, 44100.0, false), 512);
    const OSStatus result = unit.initialize();
    // The result is already stored, so a unit that wrongly accepted the formats is uninitialised
    // again before the verdict.
    unit.uninitialize();
    return status("Initialize 1 in, 2 out", result, kAudioUnitErr_FormatNotSupported);
}

std::string checkRenderSlices(AuInstance& unit)
{
    // Slices well below the maximum of 4096 must work too. Eight renders of 137 frames make 1096,
    // so the slice boundaries do not fall on multiples of a power of two. The second loop fills
    // the maximum exactly.
    for (UInt32 slice : {512u, 64u, 137u})
        if (auto r = renderRun(unit, {2, 96000.0, false, 4096}, slice, 8); !r.empty())
            return "slice " + std::to_string(slice) + " at 96000 Hz: " + r;
    for (double rate : {11025.0, 48000.0, 192000.0})
        if (auto r = renderRun(unit, {2, rate, false, 4096}, 4096, 3); !r.empty())
            return "slice 4096 at " + std::to_string(int(rate)) + " Hz: " + r;
    return {};
}

// A render of exactly 512 frames has to succeed first, which shows that the later refusal comes
// from the one extra frame and not from the setup.
std::string checkTooManyFrames(AuInstance& unit)
{
    if (auto r = renderRun(unit, {2, 48000.0, false, 512}, 512, 1); !r.empty()) return r;
    Session session(unit);
    // The buffers really hold 513 frames, so a unit that renders them instead of refusing stays
    // within their bounds.
    Buffers b(2, 513);
    session.configure(StreamSetup{2, 48000.0, false, 512});  // refused while initialised; kept
    return status("Render of 513 frames with a maximum of 512",
                  session.render(b.inPointers.data(), b.outPointers.data(), 513),
                  kAudioUnitErr_TooManyFramesToProcess);
}

// Renders normally, then bypassed, then once more after bypass is off and the unit is reset. The
// last render is judged by its status alone.
std::string checkBypassAndReset(AuInstance& unit)
{
    if (auto r = renderRun(unit, {2, 48000.0, false, 256}, 256, 2); !r.empty()) return r;
    Session session(unit);
    session.configure(StreamSetup{2, 48000.0, false, 256});
    const UInt32 on = 1, off = 0;
    if (auto r = status("bypass on",
                        unit.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, on));
        !r.empty())
        return r;
    Buffers b(2, 256);
    if (auto r = status("bypassed Render",
                        session.render(b.inPointers.data(), b.outPointers.data(), 256));
        !r.empty())
        return r;
    // The comparison is exact, sample by sample. As the output starts at zero and the input does
    // not, a bypass that leaves the buffers untouched fails as well.
    if (b.out != b.in) return "bypassed output differs from the input";
    if (auto r = status("bypass off",
                        unit.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, off));
        !r.empty())
        return r;
    if (auto r = status("Reset", unit.reset(kAudioUnitScope_Global, 0)); !r.empty()) return r;
    return status("Render after reset",
                  session.render(b.inPointers.data(), b.outPointers.data(), 256));
}

// Renders one slice of the same input twice, with in-place processing on and then off, and
// requires identical samples.
std::string checkInPlace(AuInstance& unit)
{
    std::vector<std::vector<float>> results;
    for (UInt32 inPlace : {1u, 0u}) {
        unit.uninitialize();
        unit.set(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, inPlace);
        // Seeding again before each pass gives a unit that draws from the C library's rand() the
        // same numbers both times, so that a difference can only come from the buffer handling.
        srand(7);
        Session session(unit);
        session.configure(StreamSetup{2, 48000.0, false, 300});
        if (auto r = status("Initialize", unit.initialize()); !r.empty()) return r;
        Buffers b(2, 300);
        RenderMode mode;
        // The unit supplies the output buffers in this mode, which leaves it free to hand back its
        // input buffers when it works in place.
        mode.unitOutputBuffers = true;
        if (auto r = status("Render",
                            session.render(b.inPointers.data(), b.outPointers.data(), 300, mode));
            !r.empty())
            return r;
        // The two channels are joined end to end, 300 samples of the first and then 300 of the
        // second, so that one comparison covers both.
        results.push_back(b.out[0]);
        results.back().insert(results.back().end(), b.out[1].begin(), b.out[1].end());
    }
    unit.uninitialize();
    return results[0] == results[1] ? std::string() : "in-place and separate outputs differ";
}

// Saves the state, changes parameter 4, restores the state and expects the old value back.
std::string checkClassInfo(AuInstance& unit)
{
    CFPropertyListRef state = nullptr;
    if (auto r = status("get ClassInfo",
                        unit.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state));
        !r.empty())
        return r;
    AudioUnitParameterValue before = 0.0f, after = 0.0f;
    unit.getParameter(4, kAudioUnitScope_Global, 0, &before);
    // The new value must differ from the old one, or a restore that does nothing would pass. A
    // value of 0.25 becomes 0.75 and anything else becomes 0.25, so 0.5 turns into 0.25 and has to
    // return to 0.5.
    unit.setParameter(4, kAudioUnitScope_Global, 0, before == 0.25f ? 0.75f : 0.25f);
    if (auto r = status("set ClassInfo",
                        unit.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state));
        !r.empty())
        return r;
    unit.getParameter(4, kAudioUnitScope_Global, 0, &after);
    return after == before ? std::string() : "restored state lost a parameter value";
}

}  // namespace

// Runs the checks in table order and goes on after a failure, so one run reports everything that
// is wrong.
int validate(const host::DynamicLibrary& library, EntryKind kind, std::ostream& log)
{
    const struct {
        const char* name;
        Check check;
    } checks[] = {
        {"published parameters", checkParameters},
        {"properties: elements, default format, latency, tail", checkProperties},
        {"formats: 1, 2, 6 channels, both layouts, 44100 to 192000 Hz", checkFormats},
        {"unequal channel counts refused", checkUnequalChannels},
        {"render slices 512, 64, 137 at 96000 Hz and 4096 at 11025, 48000, 192000 Hz",
         checkRenderSlices},
        {"render above the maximum frames per slice refused", checkTooManyFrames},
        {"bypass on and off, reset", checkBypassAndReset},
        {"in place equals separate buffers", checkInPlace},
        {"class info round trip", checkClassInfo},
    };
    const char* entry = kind == EntryKind::Factory ? "factory" : "component entry";
    int failures = 0;
    for (const auto& c : checks) {
        std::string error;
        // Opening a unit for each check keeps settings such as bypass or a changed parameter from
        // reaching the next one. A unit that does not open counts as a failure of that check.
        std::unique_ptr<AuInstance> unit = AuInstance::open(library, kind, error);
        std::string reason = unit ? c.check(*unit) : "open: " + error;
        if (reason.empty()) {
            log << "ok   [" << entry << "] " << c.name << "\n";
        } else {
            log << "FAIL [" << entry << "] " << c.name << ": " << reason << "\n";
            ++failures;
        }
    }
    return failures;
}

}  // namespace fenmoor::auhost
