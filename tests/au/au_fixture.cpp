/*
 * Builds what the Audio Unit tests share: the library, instances, test signals and sliced renders.
 * The library is loaded on first use and kept for every later openUnit. makeRig opens and
 * configures a unit, then seeds rand and initialises it, after which renderSlices can feed it
 * audio from noise.
 */
#include "au_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace fenmoor::autest {

const host::DynamicLibrary& library()
{
    static std::unique_ptr<host::DynamicLibrary> loaded = [] {
        std::string error;
        auto lib = auhost::openAuLibrary(FENMOOR_AU_PLUGIN, error);
        if (!lib) ADD_FAILURE() << error;
        return lib;
    }();
    // ADD_FAILURE only records the error, and there is no library to return a reference to.
    if (!loaded) std::abort();
    return *loaded;
}

std::unique_ptr<AuInstance> openUnit(EntryKind kind)
{
    std::string error;
    auto unit = AuInstance::open(library(), kind, error);
    EXPECT_TRUE(unit) << error;
    return unit;
}

std::vector<const float*> Audio::in() const
{
    std::vector<const float*> pointers;
    for (const auto& c : channel) pointers.push_back(c.data());
    return pointers;
}

std::vector<float*> Audio::out()
{
    std::vector<float*> pointers;
    for (auto& c : channel) pointers.push_back(c.data());
    return pointers;
}

Audio noise(UInt32 channels, UInt32 frames, bool sameOnEveryChannel)
{
    Audio audio(channels, frames);
    for (UInt32 c = 0; c < channels; ++c) {
        // Xorshift never leaves a zero state, so the channel factor starts at 1 rather than 0.
        uint32_t state = 0x9E3779B9u * (sameOnEveryChannel ? 1 : c + 1);
        for (float& s : audio.channel[c]) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The largest magnitude is 2^31 / 8.6e9, about 0.25. An exact zero would be lifted to
            // +1e-6 by the next line.
            float v = float(int32_t(state)) / 8.6e9f;
            if (v >= 0.0f && v < 1e-6f) v = 1e-6f;
            if (v < 0.0f && v > -1e-6f) v = -1e-6f;
            s = v;
        }
    }
    return audio;
}

Audio renderSlices(Session& session, const Audio& input, const std::vector<UInt32>& slices,
                   const RenderMode& mode)
{
    const UInt32 channels = UInt32(input.channel.size());
    Audio output(channels, input.frames());
    UInt32 done = 0;
    // Slices of {1000, 3000} over 4096 frames render 1000, 3000 and then 96. The list must hold at
    // least one nonzero size, or the loop can't advance.
    for (size_t i = 0; done < input.frames(); ++i) {
        const UInt32 frames = std::min(slices[i % slices.size()], input.frames() - done);
        std::vector<const float*> in;
        std::vector<float*> out;
        for (UInt32 c = 0; c < channels; ++c) {
            in.push_back(input.channel[c].data() + done);
            out.push_back(output.channel[c].data() + done);
        }
        const OSStatus status = session.render(in.data(), out.data(), frames, mode);
        EXPECT_EQ(status, noErr) << "slice " << i;
        // The frames not yet rendered stay zero in the returned audio.
        if (status != noErr) break;
        done += frames;
    }
    return output;
}

Rig makeRig(EntryKind kind, const StreamSetup& setup, unsigned seed, const float* controls)
{
    Rig rig;
    rig.unit = openUnit(kind);
    if (!rig.unit) return rig;
    rig.session = std::make_unique<Session>(*rig.unit);
    EXPECT_EQ(rig.session->configure(setup), noErr);
    if (controls) {
        EXPECT_EQ(rig.session->setParameters(controls), noErr);
    }
    // The unit draws its seeds from rand, so seeding comes directly before initialising to make
    // renders repeatable.
    srand(seed);
    EXPECT_EQ(rig.unit->initialize(), noErr);
    return rig;
}

std::string entryName(const ::testing::TestParamInfo<EntryKind>& info)
{
    return info.param == EntryKind::Factory ? "Factory" : "ComponentEntry";
}

}  // namespace fenmoor::autest
