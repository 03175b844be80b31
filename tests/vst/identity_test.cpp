// Creation, the record, identity and capability answers, and how real hosts talk to the effect.
#include <string>

#include "plugin_fixture.h"

namespace fenmoor::vsttest {
namespace {

// The vendor version is the product version (VERSION) with one decimal digit per part and a
// zero fourth part: 1.0.0 is 1000, 1.2.3 would be 1230.
static_assert(FENMOOR_VERSION_MAJOR <= 9 && FENMOOR_VERSION_MINOR <= 9 &&
                  FENMOOR_VERSION_PATCH <= 9,
              "a VERSION part above 9 needs another vendor-version rule");
// One digit per part keeps versions distinct: with a minor part of 10, 1.10.0 would give 1000 +
// 1000 = 2000, the same as 2.0.0.
constexpr int productVendorVersion =
    FENMOOR_VERSION_MAJOR * 1000 + FENMOOR_VERSION_MINOR * 100 + FENMOOR_VERSION_PATCH * 10;

// Reads the record straight after creation, before any request could change it, since a host
// decides from these fields how to connect and call the effect.
TEST(VstIdentity, FreshRecordDescribesAStereoEffectWithChunksAndBothEntryPoints)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    const AEffect* e = plugin->effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, 0x666e6d72);  // 'fnmr'
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, 0);
    EXPECT_EQ(e->numParams, 6);
    // Compared as a whole, so an additional flag, such as one announcing an editor, fails as
    // surely as a lost one.
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_FLOAT_EQ(e->ioRatio, 1.0f);
    EXPECT_TRUE(e->dispatcher && e->process && e->setParameter && e->getParameter &&
                e->processReplacing && e->processDoubleReplacing);
}

// The first round asks a new instance, the second asks after the opening, rate, block size,
// resume, parameter, chunk and suspend calls at the end of round one. An answer that depended on
// such state would differ the second time.
TEST(VstIdentity, AnswersStayTheSameBeforeAndAfterOtherRequests)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(plugin->effectName(), "Fenmoor");
        EXPECT_EQ(plugin->vendorString(), "larkspire");
        EXPECT_EQ(plugin->productString(), "larkspire Fenmoor");
        // The temporary string lives until the statement ends, and its 40 characters leave room
        // for a name of 32 and its terminator.
        EXPECT_EQ(plugin->dispatch(effGetEffectName, 0, 0, std::string(40, 'x').data()), 1);
        EXPECT_EQ(plugin->dispatch(effGetVendorVersion), productVendorVersion);
        EXPECT_EQ(plugin->dispatch(effGetPlugCategory), kPlugCategEffect);
        EXPECT_EQ(plugin->dispatch(effGetVstVersion), 2400);
        EXPECT_EQ(plugin->dispatch(effGetTailSize), 0);
        EXPECT_EQ(plugin->programName(), "Default");
        // Everything a host might do in between.
        plugin->open();
        plugin->setSampleRate(96000.0f);
        plugin->setBlockSize(64);
        plugin->resume();
        plugin->setParameter(3, 0.1f);
        plugin->getChunk(true);
        plugin->suspend();
    }
}

// In VST 2 an answer of 1 means yes, -1 means no and 0 means unknown. The near misses differ by
// one capital, a trailing space, a missing letter or a newline, so a prefix match or one that
// ignores case would fail here.
TEST(VstIdentity, CanDoAnswersYesOnlyToItsThreeWordsExactly)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    const struct {
        const char* word;
        VstIntPtr answer;
    } cases[] = {
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"x2in2out", 1},
        {"PlugAsSend", -1},
        {"plugAsSend ", -1},
        {"plugAsSen", -1},
        {"", -1},
        {"receiveVstEvents", -1},
        {"receiveVstMidiEvent", -1},
        {"bypass", -1},
        {"x2in2out\n", -1},
        {"mixDryWet", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(plugin->canDo(c.word), c.answer) << '"' << c.word << '"';
}

// All names go to one instance, longest first, so the empty name and "Hall" also show that nothing
// of the previous name remains. Of the thirty characters the first 24 stay, ending at "x".
TEST(VstIdentity, ProgramNameKeepsAtMost24CharactersAndNeverWritesPastThem)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const struct {
        std::string set, expected;
    } cases[] = {{thirty, thirty.substr(0, 24)}, {"", ""}, {"Hall", "Hall"}};
    for (const auto& c : cases) {
        plugin->dispatch(effSetProgramName, 0, 0, const_cast<char*>(c.set.c_str()));
        // 24 characters, the terminator and 8 guard bytes.
        char buffer[25 + 8];
        // The fill is not zero, so a zero found later was written by the plug-in, and an unchanged
        // guard byte was left alone.
        std::memset(buffer, 0x5a, sizeof buffer);
        plugin->dispatch(effGetProgramName, 0, 0, buffer);
        EXPECT_EQ(std::string(buffer), c.expected);
        // Expected for the short names too, so the last byte of the field is written whatever the
        // length of the name.
        EXPECT_EQ(buffer[24], '\0');
        for (size_t i = 25; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0x5a) << "guard " << i;
    }
}

// The same guard method for the fixed texts: the buffer holds the limit, a terminator and 16 guard
// bytes. The byte at the limit has to be zero even though the text is far shorter.
TEST(VstIdentity, TextAnswersStayWithinTheirLimits)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    const struct {
        VstInt32 opcode;
        size_t limit;
    } cases[] = {{effGetEffectName, 32}, {effGetVendorString, 64}, {effGetProductString, 64}};
    for (const auto& c : cases) {
        std::vector<char> buffer(c.limit + 1 + 16, 0x5a);
        plugin->dispatch(c.opcode, 0, 0, buffer.data());
        EXPECT_EQ(buffer[c.limit], '\0');
        for (size_t i = c.limit + 1; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0x5a);
    }
}

// A version answer of zero marks a host too old for VST 2, so creation has to fail rather than
// return an effect.
TEST(VstIdentity, HostThatAnswersVersionZeroGetsNoInstance)
{
    std::string error;
    HostConfig config;
    config.versionAnswer = 0;
    std::srand(1);
    EXPECT_FALSE(VstPlugin::create(pluginLibrary(), config, error));
    // The entry point never dereferences a missing callback.
    EXPECT_EQ(vsthost::vstEntry(pluginLibrary())(nullptr), nullptr);
}

// Compares the two addresses without calling them. Older hosts look up "main", newer ones
// "VSTPluginMain".
TEST(VstIdentity, ExportsMainAsTheSameEntryPoint)
{
    EXPECT_EQ(pluginLibrary().symbol("main"), pluginLibrary().symbol("VSTPluginMain"));
}

// One Linux host's scanner answers the version question with 2 and calls back into an effect
// from inside its callback; a host may also send any request before effOpen.
TEST(VstIdentity, WorksWithHostsThatAnswerTwoAndReenterFromTheCallback)
{
    // The first instance is complete before the second is created, so the callback has a working
    // effect to call into while the other is still under construction.
    auto first = newInstance();
    ASSERT_TRUE(first);
    AEffect* other = first->effect();
    int reentered = 0;
    HostConfig config;
    config.versionAnswer = 2;
    // The hook captures by reference, so the counter and the first effect have to outlive the
    // creation of the second instance.
    config.hook = [&](AEffect*, VstInt32 opcode, VstIntPtr&) {
        if (opcode == audioMasterVersion) {
            char name[33] = {};
            // Adds 1 only if the name request succeeds inside the callback. A final count of 1
            // therefore also means that the version was asked once.
            reentered += other->dispatcher(other, effGetEffectName, 0, 0, name, 0.0f) == 1;
            other->setParameter(other, 4, 0.25f);
        }
        return false;
    };
    auto second = newInstance(config);
    ASSERT_TRUE(second);
    EXPECT_EQ(reentered, 1);
    // The value set from inside the callback has arrived in the first instance, so the nested call
    // did its work and did not merely return.
    EXPECT_EQ(first->getParameter(4), 0.25f);
    // Requests before effOpen, as hosts send them.
    EXPECT_EQ(second->dispatch(effIdentify), 0x4e764566);
    EXPECT_EQ(second->dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(second->effectName(), "Fenmoor");
    second->open();
}

TEST(VstIdentity, UnknownRequestsAndMissingPointersAnswerZero)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    // The value 24 matters for effSetChunk: it announces a full chunk while the pointer is null,
    // so a check of the size alone would not be enough.
    for (VstInt32 opcode :
         {effGetParamName, effGetParamDisplay, effGetParamLabel, effGetProgramName,
          effSetProgramName, effGetEffectName, effGetVendorString, effGetProductString, effCanDo,
          effGetChunk, effSetChunk, effEditGetRect, effString2Parameter, effGetProgramNameIndexed})
        EXPECT_EQ(plugin->dispatch(opcode, 0, 24, nullptr), 0) << "opcode " << opcode;
    // The numbers include a negative one and a very large one, so the opcode must not be used as
    // an unchecked index. The other arguments are not zero, which would expose an answer that
    // merely echoes them.
    for (VstInt32 opcode : {9, 80, 200, -1, 1000000})
        EXPECT_EQ(plugin->dispatch(opcode, 3, 7, nullptr, 1.0f), 0) << "opcode " << opcode;
    EXPECT_EQ(plugin->dispatch(effEditOpen), 0);  // no editor
    EXPECT_EQ(plugin->dispatch(effSetProcessPrecision, 0, 1), 0);
    EXPECT_EQ(plugin->dispatch(effCanBeAutomated, 2), 1);
    // The count is zero before resume as well, so the check after it covers both creation and
    // resume.
    EXPECT_EQ(plugin->callbackCounts()[audioMasterWantMidi], 0);
    plugin->resume();  // no MIDI wanted
    EXPECT_EQ(plugin->callbackCounts()[audioMasterWantMidi], 0);
}

}  // namespace
}  // namespace fenmoor::vsttest
