// Parameter events: a block with events sounds exactly like the VST form rendered in blocks
// split at the same frames with the same values; broken event lists are refused.
#include <cmath>
#include <limits>

#include "clap_fixture.h"
#include "controls.h"

namespace fenmoor::claptest {
namespace {

constexpr uint32_t blockFrames = 3000;

// The stored value a host value gives, as the VST form is told it: whole steps for Damping,
// UnSolid and UnReflc, the value itself for the others.
float storedFor(clap_id id, double plain)
{
    const int i = static_cast<int>(id);
    if (i == kDamping || i == kUnSolid || i == kUnReflc)
        return vstValueForStep(i, static_cast<int32_t>(plain));
    return static_cast<float>(plain);
}

// Events at the first frame, together at one frame, on consecutive frames and at the last.
const std::vector<ParamChange> changes = {
    {0, kDryWet, 0.8},      {0, kDamping, 2.0},    {257, kPredelay, 0.0007},
    {257, kDistance, 0.45}, {258, kUnSolid, 1.0},  {1024, kPredelay, 0.733},
    {1024, kDamping, 9.0},  {1025, kUnReflc, 0.0}, {2100, kDryWet, 1.0},
    {2999, kDistance, 0.1},
};

template <typename Sample>
void expectSplitEqualsVst(double rate)
{
    auto clap = runningClap(rate, blockFrames);
    auto vst = runningVst(static_cast<float>(rate));
    ASSERT_TRUE(clap && vst);
    StereoBuffer<Sample> in(blockFrames), viaClap(blockFrames), viaVst(blockFrames);
    for (uint32_t f = 0; f < blockFrames; ++f) {
        in.left[f] = noise(0, f);
        in.right[f] = noise(1, f);
    }
    EventList events;
    for (const ParamChange& c : changes) events.add(c);
    for (int round = 0; round < 2; ++round) {  // the second block hears the first one's tail
        ASSERT_EQ(clap->process(in.channels(), viaClap.channels(), blockFrames, events),
                  CLAP_PROCESS_CONTINUE);
        size_t next = 0;
        uint32_t done = 0;
        while (done < blockFrames) {
            for (; next < changes.size() && changes[next].frame == done; ++next)
                vst->setParameter(static_cast<VstInt32>(changes[next].id),
                                  storedFor(changes[next].id, changes[next].value));
            const uint32_t end = next < changes.size() ? changes[next].frame : blockFrames;
            Sample* inputs[2] = {in.left.data() + done, in.right.data() + done};
            Sample* outputs[2] = {viaVst.left.data() + done, viaVst.right.data() + done};
            if constexpr (sizeof(Sample) == sizeof(float))
                vst->processFloat(inputs, outputs, static_cast<VstInt32>(end - done));
            else
                vst->processDouble(inputs, outputs, static_cast<VstInt32>(end - done));
            done = end;
        }
        for (uint32_t f = 0; f < blockFrames; ++f) {
            ASSERT_EQ(bitsOf(static_cast<float>(viaClap.left[f])),
                      bitsOf(static_cast<float>(viaVst.left[f])))
                << "frame " << f << " of round " << round;
            ASSERT_EQ(bitsOf(static_cast<float>(viaClap.right[f])),
                      bitsOf(static_cast<float>(viaVst.right[f])))
                << "frame " << f << " of round " << round;
        }
    }
    // The host reads back what the events set.
    for (int i = 0; i < controlCount; ++i) {
        double value = -1.0;
        ASSERT_TRUE(clap->value(static_cast<clap_id>(i), value));
        EXPECT_EQ(bitsOf(storedFor(i, value)), bitsOf(vst->getParameter(i))) << i;
    }
}

TEST(ClapEvents, BlockSplitAtEventsEqualsVstBlocksSplitAtTheSameFrames)
{
    expectSplitEqualsVst<float>(48000.0);
    expectSplitEqualsVst<float>(44100.0);
    expectSplitEqualsVst<double>(96000.0);
}

// Host values outside the range are clamped, steps truncated; NaN changes nothing; unknown
// ids, other event spaces and other types are skipped; note, port, channel and key are ignored.
TEST(ClapEvents, ValuesAreClampedTruncatedOrSkipped)
{
    auto clap = runningClap();
    ASSERT_TRUE(clap);
    StereoBuffer<float> in(64), out(64);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        clap_id id;
        double sent, expected;
    } cases[] = {
        {kDamping, 7.99, 7.0},   {kDamping, 12.0, 9.0},  {kUnSolid, -3.0, 0.0},
        {kUnReflc, 2.5, 2.0},    {kDryWet, 1.5, 1.0},    {kDistance, -0.25, 0.0},
        {kPredelay, 0.25, 0.25}, {kPredelay, nan, 0.25},
    };
    for (const Case& c : cases) {
        EventList events;
        events.add({5, c.id, c.sent});
        events.add({6, 6, 0.5});  // no such parameter
        events.add({7, 9999, 0.5});
        ASSERT_EQ(clap->process(in.channels(), out.channels(), 64, events), CLAP_PROCESS_CONTINUE);
        double value = -1.0;
        ASSERT_TRUE(clap->value(c.id, value));
        EXPECT_EQ(value, c.expected) << "id " << c.id << " sent " << c.sent;
    }
}

// A list the test builds byte by byte: events packed back to back (so some are not aligned),
// each one's header given as written.
class PackedEvents {
public:
    PackedEvents()
    {
        list_.ctx = this;
        list_.size = [](const clap_input_events_t* l) {
            auto* self = static_cast<PackedEvents*>(l->ctx);
            return self->lies_ ? 0x7fffffffu : static_cast<uint32_t>(self->offsets_.size());
        };
        list_.get = [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
            auto* self = static_cast<PackedEvents*>(l->ctx);
            ++self->gets_;
            if (self->nullAt_ == static_cast<int>(i)) return nullptr;
            if (i >= self->offsets_.size()) {
                if (!self->keepsAnswering_) return nullptr;
                i = static_cast<uint32_t>(self->offsets_.size() - 1);
            }
            return reinterpret_cast<const clap_event_header_t*>(self->bytes_.data() +
                                                                self->offsets_[i]);
        };
    }
    void add(const void* event, size_t size)
    {
        offsets_.push_back(bytes_.size());
        const auto* b = static_cast<const unsigned char*>(event);
        bytes_.insert(bytes_.end(), b, b + size);
    }
    void param(uint32_t time, clap_id id, double value, uint16_t space = 0, uint16_t type = 5)
    {
        clap_event_param_value_t e{};
        e.header = {sizeof e, time, space, type, 0};
        e.param_id = id;
        e.note_id = 0;  // a host's "global" written as 0, not -1
        e.port_index = 0;
        e.value = value;
        add(&e, sizeof e);
    }
    void gesture(uint32_t time)
    {
        unsigned char e[20] = {};
        const clap_event_header_t h = {20, time, 0, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0};
        std::memcpy(e, &h, sizeof h);
        add(e, sizeof e);
    }
    void nullAt(int index) { nullAt_ = index; }
    // The size claims 0x7fffffff; past the real events the list answers null, or the last
    // real event again.
    void lie(bool keepsAnswering)
    {
        lies_ = true;
        keepsAnswering_ = keepsAnswering;
    }
    long gets() const { return gets_; }
    const clap_input_events_t* list() const { return &list_; }

private:
    std::vector<unsigned char> bytes_;
    std::vector<size_t> offsets_;
    int nullAt_ = -1;
    bool lies_ = false, keepsAnswering_ = false;
    long gets_ = 0;
    clap_input_events_t list_;
};

clap_process_t processOf(StereoBuffer<float>& in, StereoBuffer<float>& out, uint32_t frames,
                         clap_audio_buffer_t (&ports)[2], const clap_input_events_t* events)
{
    ports[0] = {in.channels(), nullptr, 2, 0, 0};
    ports[1] = {out.channels(), nullptr, 2, 0, 0};
    clap_process_t p{};
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_inputs = &ports[0];
    p.audio_outputs = &ports[1];
    p.audio_inputs_count = p.audio_outputs_count = 1;
    p.in_events = events;
    return p;
}

TEST(ClapEvents, UnalignedEventsAfterAGestureApply)
{
    auto clap = runningClap();
    ASSERT_TRUE(clap);
    PackedEvents events;
    events.gesture(0);
    events.param(3, kDryWet, 0.25);
    events.param(3, kDamping, 4.0, 1);  // another event space
    events.param(4, kDamping, 4.0, 0, CLAP_EVENT_PARAM_MOD);
    StereoBuffer<float> in(32), out(32);
    clap_audio_buffer_t ports[2];
    const clap_process_t p = processOf(in, out, 32, ports, events.list());
    ASSERT_EQ(clap->plugin()->process(clap->plugin(), &p), CLAP_PROCESS_CONTINUE);
    double wet = 0.0, damping = 0.0;
    ASSERT_TRUE(clap->value(kDryWet, wet) && clap->value(kDamping, damping));
    EXPECT_EQ(wet, 0.25);
    EXPECT_EQ(damping, 6.0);  // the default step, untouched
}

// Events out of order, at or past the block's end, with a short header or a null entry: the
// block is refused with silent outputs and no value changes.
TEST(ClapEvents, BrokenEventListsAreRefused)
{
    enum Fault { OutOfOrder, AtEnd, FarBeyond, ShortHeader, NullEntry };
    for (Fault fault : {OutOfOrder, AtEnd, FarBeyond, ShortHeader, NullEntry}) {
        auto clap = runningClap();
        ASSERT_TRUE(clap);
        PackedEvents events;
        events.param(10, kDryWet, 0.9);
        switch (fault) {
        case OutOfOrder: events.param(9, kDistance, 0.9); break;
        case AtEnd: events.param(64, kDistance, 0.9); break;
        case FarBeyond: events.param(0xFFFFFFFFu, kDistance, 0.9); break;
        case ShortHeader: {
            const clap_event_header_t h = {8, 11, 0, CLAP_EVENT_PARAM_VALUE, 0};
            events.add(&h, sizeof h);
            break;
        }
        case NullEntry:
            events.param(12, kDistance, 0.9);
            events.nullAt(1);
            break;
        }
        StereoBuffer<float> in(64), out(64);
        for (uint32_t f = 0; f < 64; ++f)
            in.left[f] = in.right[f] = out.left[f] = out.right[f] = 0.5f;
        clap_audio_buffer_t ports[2];
        const clap_process_t p = processOf(in, out, 64, ports, events.list());
        EXPECT_EQ(clap->plugin()->process(clap->plugin(), &p), CLAP_PROCESS_ERROR) << fault;
        for (uint32_t f = 0; f < 64; ++f) ASSERT_EQ(out.left[f] + out.right[f], 0.0f) << fault;
        double wet = 0.0;
        ASSERT_TRUE(clap->value(kDryWet, wet));
        EXPECT_EQ(wet, 0.5) << fault;
    }
}

// However large the size a list claims, a block (or a flush) reads the real events and stops
// at the first missing one, and never reads more than 64 events a frame.
TEST(ClapEvents, ListsLyingAboutTheirSizeCannotStallABlock)
{
    constexpr uint32_t frames = 64;
    auto honest = runningClap();
    ASSERT_TRUE(honest);
    PackedEvents real;
    real.param(0, kDryWet, 0.25);
    real.param(20, kDistance, 0.5);
    StereoBuffer<float> in(frames), expected(frames);
    for (uint32_t f = 0; f < frames; ++f) in.left[f] = in.right[f] = noise(0, f);
    clap_audio_buffer_t ports[2];
    clap_process_t p = processOf(in, expected, frames, ports, real.list());
    ASSERT_EQ(honest->plugin()->process(honest->plugin(), &p), CLAP_PROCESS_CONTINUE);

    for (bool keepsAnswering : {false, true}) {
        auto clap = runningClap();
        ASSERT_TRUE(clap);
        PackedEvents lying;
        lying.param(0, kDryWet, 0.25);
        lying.param(20, kDistance, 0.5);
        lying.lie(keepsAnswering);
        StereoBuffer<float> out(frames);
        p = processOf(in, out, frames, ports, lying.list());
        const int32_t status = clap->plugin()->process(clap->plugin(), &p);
        if (keepsAnswering) {
            // A list that never ends is read up to the bound and sounds as the honest one.
            EXPECT_EQ(status, CLAP_PROCESS_CONTINUE);
            EXPECT_EQ(out.left, expected.left);
            EXPECT_LE(lying.gets(), 2 * 64 * frames);
        } else {
            // A missing entry makes the list a broken one: refused in silence, read no further.
            EXPECT_EQ(status, CLAP_PROCESS_ERROR);
            EXPECT_EQ(out.left, std::vector<float>(frames));
            EXPECT_EQ(lying.gets(), 3);
        }
        const long before = lying.gets();
        const auto* params = clap->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        params->flush(clap->plugin(), lying.list(), nullptr);
        EXPECT_LE(lying.gets() - before, 64) << "a flush reads 64 events at most";
    }
}

}  // namespace
}  // namespace fenmoor::claptest
