// The module as a host sees it before any audio: the factory and the class identifier a host
// derives from the VST 2 effect, the interfaces the object answers and refuses, the calls it
// refuses in the wrong state, and the parameters with their texts.
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "vst3_fixture.h"
#include "vst3_support.h"

namespace fenmoor::vst3test {
namespace {

using vst3::Uid;

// Reads the one class through both the narrow and the wide class record of IPluginFactory3, then
// checks that the two records and the module description on disk carry the same identifier. A host
// may look at just one of the three, so a change to the identifier has to reach them all.
TEST(Vst3Factory, ListsOneReverbUnderTheVst2ReplacementClassIdentifier)
{
    vst3::IPluginFactory* factory = bundle().factory();
    vst3::PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), vst3::kResultOk);
    EXPECT_STREQ(info.vendor, "larkspire");
    EXPECT_EQ(info.flags, vst3::kUnicode);
    ASSERT_EQ(factory->countClasses(), 1);

    void* obj = nullptr;
    // A successful queryInterface adds a reference, which the release below gives back.
    ASSERT_EQ(factory->queryInterface(vst3::iidIPluginFactory3.data(), &obj), vst3::kResultOk);
    auto* factory3 = static_cast<vst3::IPluginFactory3*>(obj);
    vst3::PClassInfo2 c{};
    ASSERT_EQ(factory3->getClassInfo2(0, &c), vst3::kResultOk);
    EXPECT_STREQ(c.category, "Audio Module Class");
    EXPECT_STREQ(c.name, "Fenmoor");
    EXPECT_STREQ(c.subCategories, "Fx|Reverb");
    EXPECT_EQ(c.cardinality, vst3::kManyInstances);
    // "VST", 'fnmr', then "fenmoor" and two zero bytes.
    Uid cid{};
    std::memcpy(cid.bytes, c.cid, 16);
    // The first letter is the highest byte of a word: 56 53 54 66 reads 'V', 'S', 'T', 'f'. The
    // four-letter code therefore straddles words 0 and 1, and the lower-case name begins in the
    // last byte of word 1.
    EXPECT_EQ(cid.word(0), 0x56535466u);
    EXPECT_EQ(cid.word(1), 0x6E6D7266u);
    EXPECT_EQ(cid.word(2), 0x656E6D6Fu);
    EXPECT_EQ(cid.word(3), 0x6F720000u);
    vst3::PClassInfoW w{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &w), vst3::kResultOk);
    EXPECT_EQ(std::memcmp(w.cid, c.cid, 16), 0);
    EXPECT_EQ(vst3host::utf8(w.name, 64), "Fenmoor");
    // With one class, 0 is the sole valid index; -1 and 1 are its nearest neighbours on either
    // side.
    for (vst3::int32 bad : {-1, 1}) {
        EXPECT_EQ(factory3->getClassInfo2(bad, &c), vst3::kInvalidArgument);
        EXPECT_EQ(factory3->getClassInfoUnicode(bad, &w), vst3::kInvalidArgument);
    }
    EXPECT_EQ(factory3->getClassInfo(0, nullptr), vst3::kInvalidArgument);
    factory3->release();

    // The bundle's module description names the same class.
    char text[33];
    // The text takes two hexadecimal digits for each of the 16 bytes, plus a terminator: 33
    // characters.
    cid.format(text);
    // A file that can't be opened leaves the description empty, so the search below fails instead
    // of passing unnoticed.
    std::ifstream json(std::string(FENMOOR_VST3_BUNDLE) + "/Contents/Resources/moduleinfo.json");
    const std::string description((std::istreambuf_iterator<char>(json)),
                                  std::istreambuf_iterator<char>());
    // The match is on exact text, with one space after the colon; a description written with other
    // spacing fails even if its identifier is right.
    EXPECT_NE(description.find("\"CID\": \"" + std::string(text) + "\""), std::string::npos)
        << description;
}

// Varies one argument of createInstance at a time: an unknown class, an interface the class lacks,
// no place for the result, and last a request that succeeds.
TEST(Vst3Factory, CreatesOnlyItsClassAndOnlyInterfacesItHas)
{
    vst3::IPluginFactory* factory = bundle().factory();
    vst3::PClassInfo c{};
    ASSERT_EQ(factory->getClassInfo(0, &c), vst3::kResultOk);
    const char* cid = reinterpret_cast<const char*>(c.cid);
    // Shares the four-character code (66 6E 6D 72 is 'fnmr') and the name with the real class, so
    // a factory that compared just part of the identifier would accept it.
    const Uid otherClass = vst3::vst2ReplacementUid(true, 0x666E6D72, "fenmoor");
    const Uid view = Uid::of(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    // Starts as a non-null address, so the null check after the refusal proves that the call
    // itself cleared it. It is set again before the next refusal for the same reason.
    void* obj = &c;
    EXPECT_EQ(factory->createInstance(otherClass.data(), vst3::iidIComponent.data(), &obj),
              vst3::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &c;
    EXPECT_EQ(factory->createInstance(cid, view.data(), &obj), vst3::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(factory->createInstance(cid, vst3::iidIComponent.data(), nullptr),
              vst3::kInvalidArgument);
    ASSERT_EQ(factory->createInstance(cid, vst3::iidFUnknown.data(), &obj), vst3::kResultOk);
    auto* unknown = static_cast<vst3::FUnknown*>(obj);
    // release returns the references left, so 0 means creation handed over exactly one and the
    // object is now gone.
    EXPECT_EQ(unknown->release(), 0u) << "the caller held the only reference";
}

// Asks the component for each interface, then asks each answer for FUnknown. Interface pointers of
// one object may differ in address, but COM rules require the FUnknown pointer to be the same each
// time, so that is the one compared.
TEST(Vst3Object, AnswersItsInterfacesWithOneIdentityAndRefusesOthers)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    vst3::IComponent* component = plugin->component();
    const Uid known[] = {vst3::iidFUnknown,
                         vst3::iidIPluginBase,
                         vst3::iidIComponent,
                         vst3::iidIAudioProcessor,
                         vst3::iidIProcessContextRequirements,
                         vst3::iidIEditController};
    void* identity = nullptr;
    ASSERT_EQ(plugin->controller()->queryInterface(vst3::iidFUnknown.data(), &identity),
              vst3::kResultOk);
    // Just the address is needed for comparing; the fixture's plugin keeps the object alive, so
    // this reference goes back at once.
    static_cast<vst3::FUnknown*>(identity)->release();
    for (const Uid& iid : known) {
        void* obj = nullptr;
        ASSERT_EQ(component->queryInterface(iid.data(), &obj), vst3::kResultOk);
        // VST 3 interfaces all begin with FUnknown's methods, so an answer can be used as one
        // whichever interface was asked for.
        auto* answer = static_cast<vst3::FUnknown*>(obj);
        void* back = nullptr;
        ASSERT_EQ(answer->queryInterface(vst3::iidFUnknown.data(), &back), vst3::kResultOk);
        EXPECT_EQ(back, identity);
        // Each turn of the loop gains two references, one for the interface and one for its
        // FUnknown, and gives both back.
        static_cast<vst3::FUnknown*>(back)->release();
        answer->release();
    }
    // Optional interfaces a host may probe for, and at the end the factory's own, which belongs to
    // a different object than the effect.
    const Uid unknown[] = {
        Uid::of(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1),  // connection point
        Uid::of(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29),  // view
        Uid::of(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038),  // controller 2
        Uid::of(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1),  // unit info
        Uid::of(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5),  // MIDI mapping
        vst3::iidIPluginFactory,
    };
    for (const Uid& iid : unknown) {
        void* obj = &identity;
        EXPECT_EQ(component->queryInterface(iid.data(), &obj), vst3::kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
    EXPECT_EQ(component->queryInterface(vst3::iidIComponent.data(), nullptr),
              vst3::kInvalidArgument);
    void* obj = &identity;
    EXPECT_EQ(component->queryInterface(nullptr, &obj), vst3::kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
}

// Takes one object through its states in order: inactive, set up, active, inactive again,
// terminated and initialised anew. The steps build on each other, so moving one changes which
// state the later expectations meet.
TEST(Vst3Object, RefusesCallsInTheWrongStateAndUnsupportedSetups)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    vst3::IComponent* component = plugin->component();
    vst3::IAudioProcessor* processor = plugin->processor();
    StereoBuffer<float> in(64), out(64);
    // Refused blocks are silent, whatever the host's buffers held.
    auto expectRefusedInSilence = [&](const char* when) {
        std::fill(out.left.begin(), out.left.end(), 7.0f);
        std::fill(out.right.begin(), out.right.end(), -7.0f);
        EXPECT_EQ(plugin->process32(in.channels(), out.channels(), 64), vst3::kNotInitialized)
            << when;
        // Untouched buffers would give 7 + 2 x -7 = -7. The factor 2 matters: a plain sum of 7 and
        // -7 is 0 and would pass for silence.
        for (int f = 0; f < 64; ++f)
            ASSERT_EQ(out.left[f] + out.right[f] * 2.0f, 0.0f) << when << " frame " << f;
    };
    expectRefusedInSilence("before setActive");
    EXPECT_EQ(component->setActive(0), vst3::kResultOk) << "inactive already";

    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, 48000.0};
    // An unsupported sample size answers kResultFalse, while a rate that is zero, negative or not
    // finite answers kInvalidArgument. Rates that are merely unusual are accepted.
    const struct {
        const char* what;
        int32_t sampleSize;
        double rate;
        vst3::tresult expected;
    } setups[] = {
        {"16-bit samples", 2, 48000.0, vst3::kResultFalse},
        {"no rate", vst3::kSample32, 0.0, vst3::kInvalidArgument},
        {"negative rate", vst3::kSample32, -44100.0, vst3::kInvalidArgument},
        {"NaN rate", vst3::kSample64, NAN, vst3::kInvalidArgument},
        {"infinite rate", vst3::kSample32, INFINITY, vst3::kInvalidArgument},
        {"odd but real rate", vst3::kSample64, 1234.5678, vst3::kResultOk},
        {"high rate", vst3::kSample32, 1234567.8, vst3::kResultOk},
    };
    for (const auto& s : setups) {
        setup.symbolicSampleSize = s.sampleSize;
        setup.sampleRate = s.rate;
        EXPECT_EQ(processor->setupProcessing(&setup), s.expected) << s.what;
    }
    EXPECT_EQ(processor->setupProcessing(nullptr), vst3::kInvalidArgument);
    EXPECT_EQ(processor->canProcessSampleSize(vst3::kSample64), vst3::kResultTrue);
    EXPECT_EQ(processor->canProcessSampleSize(7), vst3::kResultFalse);

    vst3::SpeakerArrangement mono = vst3::kSpeakerArrMono, stereo = vst3::kSpeakerArrStereo,
                             arr = 0;
    EXPECT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), vst3::kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(&mono, 1, &stereo, 1), vst3::kResultFalse);
    // A negative count is a malformed call and gets its own code, unlike an arrangement that is
    // well formed but not supported.
    EXPECT_EQ(processor->setBusArrangements(&stereo, -1, &stereo, 1), vst3::kInvalidArgument);
    // The count promises one entry but the arrays are null, so the refusal has to come without
    // reading them.
    EXPECT_EQ(processor->setBusArrangements(nullptr, 1, nullptr, 1), vst3::kResultFalse);
    // Asked after the refused mono requests, which must have left the bus stereo; arr starts at 0,
    // so the value has to come from this call.
    EXPECT_EQ(processor->getBusArrangement(vst3::kOutput, 0, &arr), vst3::kResultTrue);
    EXPECT_EQ(arr, vst3::kSpeakerArrStereo);
    EXPECT_EQ(processor->getBusArrangement(vst3::kOutput, 1, &arr), vst3::kInvalidArgument);
    EXPECT_EQ(processor->getBusArrangement(vst3::kInput, 0, nullptr), vst3::kInvalidArgument);

    vst3::BusInfo bus{};
    EXPECT_EQ(component->getBusCount(vst3::kEvent, vst3::kInput), 0);
    EXPECT_EQ(component->getBusInfo(vst3::kAudio, vst3::kInput, 1, &bus), vst3::kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(vst3::kEvent, vst3::kInput, 0, &bus), vst3::kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(vst3::kAudio, vst3::kInput, 0, nullptr),
              vst3::kInvalidArgument);
    ASSERT_EQ(component->getBusInfo(vst3::kAudio, vst3::kOutput, 0, &bus), vst3::kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.flags, vst3::kDefaultActive);
    EXPECT_EQ(component->activateBus(vst3::kAudio, vst3::kInput, 3, 1), vst3::kInvalidArgument);
    char cid[16];
    // Without a separate controller class, a host queries the component itself for
    // IEditController.
    EXPECT_EQ(component->getControllerClassId(cid), vst3::kNotImplemented) << "one object";

    // Set up once it is active: refused until it is inactive again.
    setup.symbolicSampleSize = vst3::kSample32;
    setup.sampleRate = 48000.0;
    ASSERT_EQ(component->setActive(1), vst3::kResultOk);
    EXPECT_EQ(processor->setupProcessing(&setup), vst3::kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), vst3::kResultFalse);
    ASSERT_EQ(component->setActive(0), vst3::kResultOk);
    // Going inactive is enough for the same setup to be accepted. It also replaces the 1234567.8
    // Hz that the table's last entry left in place.
    EXPECT_EQ(processor->setupProcessing(&setup), vst3::kResultOk);

    // Initialise and terminate may come twice (once per interface) and again afterwards.
    EXPECT_EQ(component->initialize(nullptr), vst3::kResultOk);
    EXPECT_EQ(component->terminate(), vst3::kResultOk);
    EXPECT_EQ(component->terminate(), vst3::kResultOk);
    // Terminating ends the object's use but not its life: it refuses to become active until
    // initialize is called again.
    EXPECT_EQ(component->setActive(1), vst3::kNotInitialized);
    vst3host::HostApplication host;
    EXPECT_EQ(component->initialize(&host), vst3::kResultOk);
    EXPECT_EQ(component->setActive(1), vst3::kResultOk);
    // No setActive(0) comes first, so terminate has to end the active state itself; the silence
    // check below relies on that.
    EXPECT_EQ(component->terminate(), vst3::kResultOk);
    // The one reference left is the local host's own; a higher count would mean the object still
    // held the context.
    EXPECT_EQ(host.references(), 1) << "the host context is released on terminate";
    expectRefusedInSilence("after terminate");
    component->initialize(&host);
}

// Compares each parameter with a table row, using the loop index as identifier as well.
// Identifiers 0 to 5 are the controls and 6 is the bypass, so reordering the parameters breaks
// this test.
TEST(Vst3Parameters, SixControlsUnderTheirVst2IndicesAndOneBypass)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    vst3::IEditController* c = plugin->controller();
    ASSERT_EQ(c->getParameterCount(), 7);
    const struct {
        const char* title;
        const char* units;
        // Counts the steps above the lowest setting: 9 means ten settings, 0 to 9, and 1 an on/off
        // switch. 0 marks a continuous control.
        int32_t steps;
        int32_t flags;
        const char* defaultText;
    } expected[] = {
        {"Damping", "", 9, vst3::kCanAutomate, "6 (~1.2 s)"},
        {"UnSolid", "", 4, vst3::kCanAutomate, "3"},
        {"UnReflc", "", 4, vst3::kCanAutomate, "3"},
        {"Predlay", "ms", 0, vst3::kCanAutomate, "88.59 ms"},  // at 44100 Hz, before any setup
        {"Dry/Wet", "%", 0, vst3::kCanAutomate, "50.0 %"},
        {"Distnce", "%", 0, vst3::kCanAutomate, "0.0 %"},
        {"Bypass", "", 1, vst3::kCanAutomate | vst3::kIsBypass, "Off"},
    };
    for (int32_t i = 0; i < 7; ++i) {
        vst3::ParameterInfo info{};
        ASSERT_EQ(c->getParameterInfo(i, &info), vst3::kResultOk);
        EXPECT_EQ(info.id, static_cast<vst3::ParamID>(i));
        EXPECT_EQ(vst3host::utf8(info.title, 128), expected[i].title);
        EXPECT_EQ(vst3host::utf8(info.units, 128), expected[i].units);
        EXPECT_EQ(info.stepCount, expected[i].steps) << expected[i].title;
        EXPECT_EQ(info.flags, expected[i].flags) << expected[i].title;
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(plugin->valueText(info.id, info.defaultNormalizedValue), expected[i].defaultText);
        EXPECT_EQ(c->getParamNormalized(info.id), info.defaultNormalizedValue) << expected[i].title;
        // Plain values span the display range and convert back.
        for (double v : {0.0, 0.25, 0.5, 1.0}) {
            // A stepped control can't give back v itself: 0.25 of Damping is step 2, which
            // converts back to 2/9. The comparison is therefore between plain values, which must
            // match exactly.
            const double plain = c->normalizedParamToPlain(info.id, v);
            const double back = c->plainParamToNormalized(info.id, plain);
            EXPECT_EQ(c->normalizedParamToPlain(info.id, back), plain)
                << expected[i].title << " at " << v;
        }
        if (info.stepCount > 0) {
            // A stepped control's plain value is its step number, so full scale is the last step.
            // Continuous controls are left out because their plain range is in their own units.
            EXPECT_EQ(c->normalizedParamToPlain(info.id, 1.0), info.stepCount);
        }
    }
    vst3::ParameterInfo info{};
    // 7 is the first index past the end. Bad indices answer kResultFalse here, whereas a null
    // destination answers kInvalidArgument.
    EXPECT_EQ(c->getParameterInfo(7, &info), vst3::kResultFalse);
    EXPECT_EQ(c->getParameterInfo(-1, &info), vst3::kResultFalse);
    EXPECT_EQ(c->getParameterInfo(0, nullptr), vst3::kInvalidArgument);
    // Null tells the host that there is no editor, whether or not the view name is a known one.
    EXPECT_EQ(c->createView("editor"), nullptr);
    EXPECT_EQ(c->createView(nullptr), nullptr);
}

// Covers both directions of the text conversion: first values to text and back, including values
// outside 0..1 and NaN, then typed text, good and bad.
TEST(Vst3Parameters, TextsForAnyValueAndTypedTextsBack)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    vst3::IEditController* c = plugin->controller();
    for (vst3::ParamID id = 0; id < 7; ++id)
        for (double v : {0.0, 1e-9, 0.5, 0.999999, 1.0, -3.0, 7.0, double(NAN)}) {
            vst3::String128 text;
            // Filled with a non-zero character, so that a terminator found afterwards was written
            // by the call and not left over from the stack.
            std::fill(std::begin(text), std::end(text), u'#');
            ASSERT_EQ(c->getParamStringByValue(id, v, text), vst3::kResultOk);
            EXPECT_NE(std::find(std::begin(text), std::end(text), u'\0'), std::end(text));
            // What is shown reads back as the same value's text.
            double back = -1.0;
            ASSERT_EQ(c->getParamValueByString(id, text, &back), vst3::kResultOk)
                << id << " " << vst3host::utf8(text, 128);
            // Texts are compared instead of values because showing a value rounds it: 1e-9 of
            // Dry/Wet shows as 0.0 %, which reads back as plain 0.
            EXPECT_EQ(plugin->valueText(id, back), vst3host::utf8(text, 128));
        }
    vst3::String128 text;
    EXPECT_EQ(c->getParamStringByValue(7, 0.5, text), vst3::kResultFalse);
    EXPECT_EQ(c->getParamStringByValue(0, 0.5, nullptr), vst3::kResultFalse);

    // Turns a narrow literal into the 128-unit wide string the interface takes, so the cases below
    // can be written as ordinary text.
    const auto typed = [&](vst3::ParamID id, const char* s, double& value) {
        vst3::String128 t;
        vst3::copyText(t, 128, s);
        return c->getParamValueByString(id, t, &value);
    };
    double value = -1.0;
    // The unit may follow the number. 25 / 100 is exactly representable, so the value can be
    // compared without a tolerance.
    EXPECT_EQ(typed(4, "25 %", value), vst3::kResultOk);
    EXPECT_EQ(value, 0.25);
    // On a stepped control the typed number is the step: 9 of 9 gives 1.0.
    EXPECT_EQ(typed(0, "9", value), vst3::kResultOk);
    EXPECT_EQ(value, 1.0);
    // Covers no text, no digits, digits with letters attached, and "nan", which the C library's
    // number parsing would accept as a number.
    for (const char* garbage : {"", "loud", "12abc", "nan"})
        EXPECT_EQ(typed(4, garbage, value), vst3::kResultFalse) << garbage;
    // A text filling all 128 units without its terminator is read no further than that.
    vst3::String128 full;
    std::fill(std::begin(full), std::end(full), u'7');
    // 128 sevens make a finite double, about 7.8e127, so the text still counts as a number and the
    // call succeeds.
    EXPECT_EQ(c->getParamValueByString(4, full, &value), vst3::kResultOk);
    EXPECT_EQ(c->getParamValueByString(4, full, nullptr), vst3::kInvalidArgument);
    EXPECT_EQ(c->getParamValueByString(9, full, &value), vst3::kResultFalse);
}

// Sets values as a host would and reads them back from the controller, then checks two places they
// must not reach: the component handler and the processor's saved state.
TEST(Vst3Parameters, TheControllerKeepsHostValuesWithoutCallingBack)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    vst3::IEditController* c = plugin->controller();
    EXPECT_EQ(c->setParamNormalized(3, 0.123456789), vst3::kResultOk);
    // Exact equality holds only if the value is kept as a double; 0.123456789 rounded to float
    // would differ.
    EXPECT_EQ(c->getParamNormalized(3), 0.123456789);
    EXPECT_EQ(c->setParamNormalized(0, 0.5), vst3::kResultOk);
    // A stepped value is its step, the VST 2.4 form's (0.5 x 9.99 = 4.995: step 4).
    EXPECT_EQ(c->getParamNormalized(0), 4.0 / 9.0);
    EXPECT_EQ(c->setParamNormalized(bypassId, 1.0), vst3::kResultOk);
    EXPECT_EQ(c->getParamNormalized(bypassId), 1.0);
    // NaN is refused instead of stored, and an unknown identifier is refused on writing but reads
    // as 0.0.
    EXPECT_EQ(c->setParamNormalized(4, NAN), vst3::kResultFalse);
    EXPECT_EQ(c->setParamNormalized(99, 0.5), vst3::kResultFalse);
    EXPECT_EQ(c->getParamNormalized(99), 0.0);
    // These values came from the host, so reporting them back would look like an edit made by the
    // user.
    EXPECT_EQ(plugin->handler().calls.load(), 0);
    // The processor's values are its own: the state still holds the defaults.
    std::vector<unsigned char> state;
    ASSERT_TRUE(plugin->saveState(state));
    // Still the default, although the controller was given 0.123456789 above: setting a controller
    // value doesn't change what the processor saves.
    EXPECT_EQ(stateValue(state, 3), 0.54f);
}

// Exercises the recording handler itself with calls made by the test, since the other tests rely
// on it to notice calls from the wrong thread.
TEST(Vst3Parameters, HandlerCallsOffTheUiThreadAreRecorded)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    vst3host::ComponentHandler& handler = plugin->handler();
    handler.threads.setReporter(nullptr);
    EXPECT_EQ(handler.performEdit(3, 0.5), vst3::kResultOk);  // from the UI thread: fine
    // Joined at once, so the call is finished before the next one starts and before the count is
    // read.
    std::thread([&] { handler.beginEdit(3); }).join();
    {
        // Still the same thread: what makes the next call a violation is the scope of this object,
        // which ends at the closing brace.
        host::ThreadRules::AudioCall audio(handler.threads);  // as if from inside process
        handler.restartComponent(1);
    }
    // beginEdit on another thread and restartComponent inside the audio scope make two;
    // performEdit on the UI thread isn't counted.
    EXPECT_EQ(handler.threads.violations(), 2);
    EXPECT_EQ(handler.threads.summary(), "beginEdit, restartComponent");
}

}  // namespace
}  // namespace fenmoor::vst3test
