// The component state: the VST 2.4 form's 24 bytes both ways, exactly (Predlay included); the
// VST 2 preset-file streams a host hands over when it opens a VST 2 project with this plug-in;
// refusals that leave everything as it was; and the host's stream habits (reads in pieces,
// writes after data already there).
#include <cmath>

#include "controls.h"
#include "non_finite.h"
#include "vst3_fixture.h"
#include "vst_library.h"
#include "vst_plugin.h"

namespace fenmoor::vst3test {
namespace {

using Bytes = std::vector<unsigned char>;

// Values no step rounds to and a Predlay between two whole indices.
constexpr float odd[6] = {0.123456f, 0.61f, 0.3999f, 0.5432109f, 0.271828f, 0.777777f};

std::unique_ptr<vsthost::VstPlugin> vst2Instance()
{
    static std::unique_ptr<host::DynamicLibrary> library = [] {
        std::string error;
        auto lib = vsthost::openVstLibrary(FENMOOR_VST_PLUGIN, error);
        EXPECT_TRUE(lib) << error;
        return lib;
    }();
    if (!library) return nullptr;
    std::string error;
    std::srand(1);  // the seeds every instance of these tests draws
    auto plugin = vsthost::VstPlugin::create(*library, vsthost::HostConfig{}, error);
    EXPECT_TRUE(plugin) << error;
    if (plugin) plugin->open();
    return plugin;
}

// Highest byte first, as preset files have it: 1000 becomes 00 00 03 E8. The plug-in's own 24
// state bytes go the other way round, lowest first.
void putBig(Bytes& b, uint32_t v)
{
    for (int k = 3; k >= 0; --k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}
void putTag(Bytes& b, const char* tag)
{
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(tag[k]));
}
constexpr uint32_t fnmr = ('f' << 24) | ('n' << 16) | ('m' << 8) | 'r';

// A program: values (FxCk) or the plug-in's chunk (FPCh).
Bytes program(const float values[6], bool chunk, uint32_t id = fnmr)
{
    // The body is built first because the header holds its length. With six values it has 4 + 16 +
    // 28 + 24 = 72 bytes, with a chunk 4 + 16 + 28 + 4 + 24 = 76.
    Bytes body;
    putTag(body, chunk ? "FPCh" : "FxCk");
    putBig(body, 1);
    putBig(body, id);
    putBig(body, 1000);
    putBig(body, 6);
    body.resize(body.size() + 28, 0);  // program name
    if (chunk) {
        const Bytes state = stateOf(values);
        putBig(body, static_cast<uint32_t>(state.size()));
        body.insert(body.end(), state.begin(), state.end());
    } else {
        // Here a value stands highest byte first, unlike in the chunk, so a reader must treat the
        // two kinds differently.
        for (int i = 0; i < 6; ++i) putBig(body, bitsOf(values[i]));
    }
    Bytes out;
    putTag(out, "CcnK");
    // The length leaves out the tag and itself: 72 for a stream of 80 bytes.
    putBig(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A bank: the chunk (FBCh) or two programs of values (FxBk), the second current.
Bytes bank(const float values[6], bool chunk, bool hostHeader)
{
    Bytes body;
    putTag(body, chunk ? "FBCh" : "FxBk");
    putBig(body, 2);
    putBig(body, fnmr);
    putBig(body, 1000);
    putBig(body, chunk ? 1 : 2);
    // The index of the current program counts from 0, so 1 means the second.
    putBig(body, chunk ? 0 : 1);
    body.resize(body.size() + 124, 0);
    if (chunk) {
        const Bytes state = stateOf(values);
        putBig(body, static_cast<uint32_t>(state.size()));
        body.insert(body.end(), state.begin(), state.end());
    } else {
        // All zeros, so reading the first program instead of the current one would show in the
        // saved state.
        const float other[6] = {0, 0, 0, 0, 0, 0};
        for (const Bytes& p : {program(other, false), program(values, false)})
            body.insert(body.end(), p.begin(), p.end());
    }
    Bytes out;
    if (hostHeader) {
        // Sixteen bytes ahead of the bank; the 8 counts the two fields that follow it. The bank's
        // own length does not include them.
        putTag(out, "VstW");
        putBig(out, 8);
        putBig(out, 1);
        putBig(out, 0);
    }
    putTag(out, "CcnK");
    putBig(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(Vst3State, CarriesTheVst2ChunkExactlyBothWays)
{
    auto vst2 = vst2Instance();
    auto vst3 = newInstance();
    ASSERT_TRUE(vst2 && vst3);
    for (int i = 0; i < 6; ++i) vst2->setParameter(i, odd[i]);
    const Bytes chunk = vst2->getChunk(false);
    ASSERT_EQ(chunk, stateOf(odd));

    ASSERT_EQ(vst3->loadState(chunk), vst3::kResultOk);
    Bytes saved;
    ASSERT_TRUE(vst3->saveState(saved));
    // Byte equality shows that the component keeps stepped values as loaded, without rounding them
    // to their steps; the rounding shows in the controller.
    EXPECT_EQ(saved, chunk);
    // The controller shows the same values: continuous ones exactly, stepped ones as steps.
    vst3::IEditController* c = vst3->controller();
    EXPECT_EQ(c->getParamNormalized(3), static_cast<double>(odd[3]));
    EXPECT_EQ(c->getParamNormalized(4), static_cast<double>(odd[4]));
    EXPECT_EQ(c->getParamNormalized(0), 1.0 / 9.0);  // 0.123456 is Damping step 1

    // Values the VST 3 form was given travel back into the VST 2.4 form unchanged.
    auto other = startedInstance();
    ASSERT_TRUE(other);
    ParameterChanges changes;
    changes.add(3, 0, 0.31415926);
    changes.add(5, 0, 0.0001234);
    ASSERT_EQ(other->process32(nullptr, nullptr, 0, &changes), vst3::kResultOk);
    ASSERT_TRUE(other->saveState(saved));
    // The component's state holds floats, so the double sent is expected back rounded to float.
    EXPECT_EQ(stateValue(saved, 3), static_cast<float>(0.31415926));
    EXPECT_EQ(stateValue(saved, 5), static_cast<float>(0.0001234));
    vst2->setChunk(saved, false);
    EXPECT_EQ(vst2->getChunk(false), saved);
}

TEST(Vst3State, AStepAlreadyHeldKeepsItsStoredValue)
{
    auto plugin = startedInstance();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->loadState(stateOf(odd)), vst3::kResultOk);
    ParameterChanges changes;
    changes.add(0, 0, 1.0 / 9.0);  // Damping's step 1, which 0.123456 already is
    changes.add(1, 0, 0.0);        // UnSolid to step 0
    ASSERT_EQ(plugin->process32(nullptr, nullptr, 0, &changes), vst3::kResultOk);
    Bytes saved;
    ASSERT_TRUE(plugin->saveState(saved));
    // Bits are compared because writing the step's own value would leave a float other than
    // 0.123456.
    EXPECT_EQ(bitsOf(stateValue(saved, 0)), bitsOf(odd[0]));
    EXPECT_EQ(stateValue(saved, 1), vstValueForStep(kUnSolid, 0));
    // The loaded 0.61 shows as 0.75. The change to step 0 went through process alone, which does
    // not move the controller.
    EXPECT_EQ(plugin->controller()->getParamNormalized(1), 0.75)
        << "the controller keeps its own values";
}

TEST(Vst3State, LoadsTheSixValuesFromEveryVst2PresetFileStream)
{
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"program of values", program(odd, false)},
        {"program chunk", program(odd, true)},
        {"bank chunk", bank(odd, true, false)},
        {"bank chunk after the host's bypass header", bank(odd, true, true)},
        {"bank of two programs, the second current", bank(odd, false, false)},
    };
    for (const auto& c : cases) {
        // A new instance per case, so values left from an earlier case cannot make a later one
        // pass.
        auto plugin = newInstance();
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->loadState(c.stream), vst3::kResultOk) << c.what;
        Bytes saved;
        ASSERT_TRUE(plugin->saveState(saved));
        EXPECT_EQ(saved, stateOf(odd)) << c.what;
        EXPECT_EQ(plugin->controller()->getParamNormalized(3), static_cast<double>(odd[3]))
            << c.what;
    }
}

TEST(Vst3State, RefusesTruncatedForeignOrGarbageStatesAndKeepsItsValues)
{
    const float withNan[6] = {0.5f, 0.5f, NAN, 0.5f, 0.5f, 0.5f};
    Bytes truncatedChunk = bank(odd, true, false);
    truncatedChunk.resize(truncatedChunk.size() - 3);
    Bytes hugeCount = program(odd, false);
    hugeCount[24 + 3] = 0xFF;  // number of values beyond the data
    hugeCount[24] = 0x7F;
    Bytes short23 = stateOf(odd);
    short23.pop_back();
    Bytes garbage = {'C', 'c', 'n', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 'x', 'y'};
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"empty", {}},
        {"23 bytes", short23},
        {"a NaN value", stateOf(withNan)},
        {"another plug-in's program", program(odd, false, 0x41626364)},
        {"truncated bank chunk", truncatedChunk},
        {"more values than bytes", hugeCount},
        {"garbage after the magic", garbage},
    };
    for (const auto& c : cases) {
        auto plugin = newInstance();
        ASSERT_TRUE(plugin);
        Bytes before, after;
        ASSERT_TRUE(plugin->saveState(before));
        EXPECT_EQ(plugin->loadState(c.stream), vst3::kResultFalse) << c.what;
        MemoryStream stream(c.stream);
        EXPECT_EQ(plugin->controller()->setComponentState(&stream), vst3::kResultFalse) << c.what;
        ASSERT_TRUE(plugin->saveState(after));
        EXPECT_EQ(after, before) << c.what;
    }
    // Any non-finite value, in any place, refuses the whole state, also while processing.
    auto running = startedInstance();
    ASSERT_TRUE(running);
    ASSERT_EQ(running->loadState(stateOf(odd)), vst3::kResultOk);
    for (int i = 0; i < controlCount; ++i)
        for (uint32_t bits : test::nonFiniteBits) {
            const Bytes bad = test::withBitsAt(stateOf(odd), i, bits);
            EXPECT_EQ(running->loadState(bad), vst3::kResultFalse) << i << " " << bits;
            MemoryStream stream(bad);
            EXPECT_EQ(running->controller()->setComponentState(&stream), vst3::kResultFalse);
        }
    Bytes kept;
    ASSERT_TRUE(running->saveState(kept));
    EXPECT_EQ(kept, stateOf(odd));

    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->component()->setState(nullptr), vst3::kInvalidArgument);
    EXPECT_EQ(plugin->component()->getState(nullptr), vst3::kInvalidArgument);
}

TEST(Vst3State, ReadsInPiecesAndWritesAfterWhatTheStreamHolds)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    MemoryStream in(stateOf(odd));
    // 5 divides neither the 24 bytes nor the 4 of a value, so the state takes at least five reads
    // and values are split between them.
    in.setReadLimit(5);
    ASSERT_EQ(plugin->component()->setState(&in), vst3::kResultOk);

    const Bytes header = {'h', 'o', 's', 't'};
    MemoryStream out(header);
    // getState has to write from the current position; starting at 0 would overwrite the header.
    out.seek(0, vst3::kIBSeekEnd, nullptr);
    ASSERT_EQ(plugin->component()->getState(&out), vst3::kResultOk);
    Bytes expected = stateOf(odd);
    expected.insert(expected.begin(), header.begin(), header.end());
    EXPECT_EQ(out.bytes(), expected);
}

// The floats around every step boundary of the stepped controls, both the VST 2.4 form's
// (where v x 9.99 or v x 4.99 reaches a whole number) and the k / (N + 1) of the host rule a
// VST3 plug-in would otherwise use.
std::vector<float> valuesNearStepBoundaries(int control)
{
    const int32_t steps = controlSpecs[control].steps;
    const float scale = vstStepScale(control);
    std::vector<float> values;
    for (int32_t k = 1; k <= steps; ++k) {
        float vst2 = static_cast<float>(k / controlSpecs[control].vstScale);
        while (static_cast<int32_t>(vst2 * scale) < k) vst2 = std::nextafter(vst2, 2.0f);
        while (static_cast<int32_t>(std::nextafter(vst2, -1.0f) * scale) >= k)
            vst2 = std::nextafter(vst2, -1.0f);
        for (float edge : {vst2, static_cast<float>(k / (steps + 1.0))}) {
            float v = edge;
            for (int i = 0; i < 300; ++i) v = std::nextafter(v, -1.0f);
            for (int i = 0; i < 600; ++i, v = std::nextafter(v, 2.0f)) values.push_back(v);
        }
    }
    return values;
}

// A VST 2.4 project moved onto the VST3 (state and automation) keeps its steps: each automation
// value picks in the VST3, in the processor and in the controller, the step the VST 2.4 form
// plays; host steps k / N are step k; and the two plug-ins then sound the same.
TEST(Vst3State, Vst2AutomationValuesPickTheVst2Steps)
{
    auto vst2 = vst2Instance();
    auto vst3 = startedInstance();
    ASSERT_TRUE(vst2 && vst3);
    for (int control : {kDamping, kUnSolid, kUnReflc}) {
        const int32_t steps = controlSpecs[control].steps;
        std::vector<float> values = valuesNearStepBoundaries(control);
        for (int32_t k = 0; k <= steps; ++k)
            values.push_back(static_cast<float>(double(k) / steps));
        for (float v : values) {
            vst2->setParameter(control, v);
            const int32_t vst2Step = vstStep(control, stateValue(vst2->getChunk(false), control));
            ParameterChanges change;
            change.add(static_cast<vst3::ParamID>(control), 0, v);
            ASSERT_EQ(vst3->process32(nullptr, nullptr, 0, &change), vst3::kResultOk);
            Bytes state;
            ASSERT_TRUE(vst3->saveState(state));
            ASSERT_EQ(vstStep(control, stateValue(state, control)), vst2Step)
                << controlSpecs[control].name << " at " << v;
            vst3::IEditController* controller = vst3->controller();
            ASSERT_EQ(controller->normalizedParamToPlain(control, v), vst2Step) << v;
            ASSERT_EQ(controller->setParamNormalized(control, v), vst3::kResultOk);
            ASSERT_EQ(controller->getParamNormalized(control), double(vst2Step) / steps) << v;
        }
        for (int32_t k = 0; k <= steps; ++k)
            EXPECT_EQ(vst3->controller()->normalizedParamToPlain(control, double(k) / steps), k);
    }

    // The sound, for values in the slivers where the two rules part.
    constexpr int32_t frames = 8192;
    const struct {
        int control;
        float value;
    } slivers[] = {{kDamping, 0.1f},    {kDamping, 0.1f + 0x1p-20f},
                   {kDamping, 0.9f},    {kDamping, 0.9005f},
                   {kUnSolid, 0.8f},    {kUnSolid, 0.8012f},
                   {kUnReflc, 0.2f},    {kUnReflc, 0.4005f},
                   {kUnReflc, 0.6f}};
    StereoBuffer<float> in(frames);
    for (int32_t f = 0; f < frames; ++f) {
        in.left[f] = static_cast<float>((f * 7919) % 1000) / 1000.0f - 0.5f;
        in.right[f] = static_cast<float>((f * 104729) % 997) / 997.0f - 0.5f;
    }
    for (const auto& s : slivers) {
        auto a = vst2Instance();
        auto b = startedInstance();
        ASSERT_TRUE(a && b);
        a->setSampleRate(48000.0f);
        a->resume();
        // The shortest predelay and all reverb, so that the tail is soon heard.
        a->setParameter(kPredelay, 0.0f);
        a->setParameter(kDryWet, 1.0f);
        a->setParameter(s.control, s.value);
        StereoBuffer<float> outA(frames), outB(frames);
        a->processFloat(in.channels(), outA.channels(), frames);
        ParameterChanges change;
        change.add(kPredelay, 0, 0.0);
        change.add(kDryWet, 0, 1.0);
        change.add(static_cast<vst3::ParamID>(s.control), 0, s.value);
        ASSERT_EQ(b->process32(in.channels(), outB.channels(), frames, &change), vst3::kResultOk);
        EXPECT_EQ(outA.left, outB.left) << controlSpecs[s.control].name << " at " << s.value;
        EXPECT_EQ(outA.right, outB.right) << controlSpecs[s.control].name << " at " << s.value;
    }
}

}  // namespace
}  // namespace fenmoor::vst3test
