// The Audio Unit bundle's own code (its slice for this machine) through the AU test host: the
// validator's checks here; the golden table, parameters, properties and saved state through
// the same test sources as the Linux library's.
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "au_fixture.h"
#include "au_types.h"
#include "golden.h"
#include "macho_library.h"
#include "validator.h"

// The Audio Unit host's calls the unit imports (tools/auhost/au_host.cpp).
extern "C" void SetComponentInstanceStorage(void* instance, char** storage);
extern "C" OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* flags,
                                    const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                    AudioBufferList* ioData);

namespace fenmoor::macho {

std::vector<ExtraImport> hostImports()
{
    return {
        {"_SetComponentInstanceStorage", reinterpret_cast<void*>(SetComponentInstanceStorage),
         "the test host's instance storage"},
        {"_AudioUnitRender", reinterpret_cast<void*>(AudioUnitRender),
         "the test host's render call"},
    };
}

}  // namespace fenmoor::macho

namespace fenmoor::autest {
namespace {

using golden::Case;

TEST(AuBundle, PassesTheValidatorThroughBothEntries)
{
    for (EntryKind kind : {EntryKind::Factory, EntryKind::Component}) {
        std::ostringstream log;
        EXPECT_EQ(auhost::validate(library(), kind, log), 0) << log.str();
    }
}

std::vector<float> values(AuInstance& unit)
{
    std::vector<float> v(6);
    for (UInt32 id = 0; id < 6; ++id) unit.getParameter(id, kAudioUnitScope_Global, 0, &v[id]);
    return v;
}

// The saved state round-trips through the bundle's own Core Foundation calls. The Mac code
// takes any state dictionary of the unit (a Mac host hands out real objects), so one instance's
// state also restores another; the Linux build's refusal of objects it did not hand out is its
// own guard.
TEST(AuBundle, SavedStateRoundTripsBetweenInstances)
{
    for (EntryKind kind : {EntryKind::Factory, EntryKind::Component}) {
        auto unit = openUnit(kind);
        auto other = openUnit(kind);
        ASSERT_TRUE(unit && other);
        const float set[6] = {2.5f, 0, 4, 998, 0.125f, 1};
        const float defaults[6] = {6, 3, 3, 3, 0.5f, 0};
        Session(*unit).setParameters(set);
        CFPropertyListRef state = nullptr;
        ASSERT_EQ(unit->get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
        ASSERT_NE(state, nullptr);
        Session(*unit).setParameters(defaults);
        ASSERT_EQ(unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
        EXPECT_EQ(values(*unit), std::vector<float>(set, set + 6));
        ASSERT_EQ(other->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state),
                  noErr);
        EXPECT_EQ(values(*other), std::vector<float>(set, set + 6));
        EXPECT_EQ(unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Input, 0, state),
                  kAudioUnitErr_InvalidScope);
    }
}

// One golden case through the factory entry, seeded as the golden table seeds it.
uint64_t render(const Case& c)
{
    UInt32 largest = 1;
    for (const auto& b : golden::blocksOf(c)) largest = std::max(largest, b.frames);
    Rig rig = makeRig(EntryKind::Factory, {UInt32(c.channels), c.sampleRate, false, largest}, 1);
    if (!rig.unit) return 0;
    golden::Digest digest;
    Audio in(UInt32(c.channels), largest), out(UInt32(c.channels), largest);
    for (const auto& b : golden::blocksOf(c)) {
        EXPECT_EQ(rig.session->setParameters(b.controls), noErr);
        for (int ch = 0; ch < c.channels; ++ch)
            for (UInt32 i = 0; i < b.frames; ++i)
                in.channel[ch][i] = golden::inputSample(c, ch, b.start + i);
        EXPECT_EQ(rig.session->render(in.in().data(), out.out().data(), b.frames), noErr);
        for (UInt32 i = 0; i < b.frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch) digest.add(out.channel[ch][i]);
    }
    return digest.value;
}

// The golden check can fail: with a generator other than the intended one, every case whose
// digest depends on the seeds (those whose Linux and macOS digests differ) comes out wrong.
TEST(AuBundle, AWrongSeedGeneratorFailsTheSeedDependentCases)
{
    macho::useWrongRand(true);
    int seedDependent = 0;
    for (const Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Au || c.digest == golden::macosDigest(c)) continue;
        ++seedDependent;
        const uint64_t wrong = render(c);
        EXPECT_NE(wrong, c.digest) << c.name;
        EXPECT_NE(wrong, golden::macosDigest(c)) << c.name;
    }
    macho::useWrongRand(false);
    EXPECT_GT(seedDependent, 0) << "no golden case tells the seed generators apart";
}

}  // namespace
}  // namespace fenmoor::autest
