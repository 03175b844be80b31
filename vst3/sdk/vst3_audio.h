// Our own declarations of the VST 3 audio interfaces: the component, the audio processor and
// its records, parameter changes, the edit controller and the host's callback interfaces.
#pragma once

#include "vst3_base.h"

namespace vst3 {

// The enums are fixed to 32 bits, and the records below hold their values in plain integer fields,
// so a host may pass a number outside the listed ones.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum BusFlags : uint32 { kDefaultActive = 1 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

using SpeakerArrangement = uint64;
constexpr SpeakerArrangement kSpeakerArrEmpty = 0;
// An arrangement is a set of bits with one for each speaker, so the number of bits set is the
// channel count: one here, two in stereo's 0x3.
constexpr SpeakerArrangement kSpeakerArrMono = 1u << 19;
constexpr SpeakerArrangement kSpeakerArrStereo = 0x3;

constexpr uint32 kNoTail = 0;
// The largest 32-bit value is a marker, not a length, so a real tail must stay below it.
constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

struct BusInfo {
    int32 mediaType;
    int32 direction;
    int32 channelCount;
    String128 name;
    int32 busType;
    uint32 flags;
};

struct RoutingInfo {
    int32 mediaType;
    int32 busIndex;
    int32 channel;
};

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    // One bit for each channel, set when that channel is silent. process() writes 0 to the
    // output's flags after rendering, so the host takes both channels as carrying sound.
    uint64 silenceFlags;
    // Both members share the same pointer, and nothing in this record says which one is meant.
    // ProcessData::symbolicSampleSize decides it, and reading the other member would treat floats
    // as doubles or the reverse.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

struct ProcessContext {
    // Its bits tell which of the optional fields below hold valid data, so they need testing
    // before such a field is read.
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    uint8 chordKeyNote;
    uint8 chordRootNote;
    int16 chordMask;
    int32 smpteOffsetSubframes;
    uint32 framesPerSecond;
    uint32 frameRateFlags;
    int32 samplesToNextClock;
};

// The changes of one parameter within a block, as points in time order. Methods are reached by
// their position in the table, so adding or moving one here would make calls land on the wrong
// method.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID VST3_API getParameterId() = 0;
    virtual int32 VST3_API getPointCount() = 0;
    // The offset counts frames from the start of the block. Both outputs matter only when the
    // result is kResultOk; process() skips a point that fails and clamps the offset into the
    // block.
    virtual tresult VST3_API getPoint(int32 index, int32* sampleOffset, ParamValue* value) = 0;
    virtual tresult VST3_API addPoint(int32 sampleOffset, ParamValue value, int32* index) = 0;
};
inline constexpr Uid iidIParamValueQueue = Uid::of(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

class IParameterChanges : public FUnknown {
public:
    virtual int32 VST3_API getParameterCount() = 0;
    // The queue belongs to the host: process() skips a null one and uses the others only during
    // the call, without taking or releasing a reference.
    virtual IParamValueQueue* VST3_API getParameterData(int32 index) = 0;
    virtual IParamValueQueue* VST3_API addParameterData(const ParamID* id, int32* index) = 0;
};
inline constexpr Uid iidIParameterChanges = Uid::of(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

// An incomplete type is enough here, because ProcessData holds only pointers to it and their size
// is known.
class IEventList;  // opaque: no event buses

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // Zero is a valid count: process() then applies the parameter changes and returns without
    // touching audio. A negative count is refused.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // May be null, which process() takes as a block without changes.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IComponent : public IPluginBase {
public:
    virtual tresult VST3_API getControllerClassId(char* classId) = 0;
    virtual tresult VST3_API setIoMode(int32 mode) = 0;
    virtual int32 VST3_API getBusCount(int32 type, int32 dir) = 0;
    virtual tresult VST3_API getBusInfo(int32 type, int32 dir, int32 index, BusInfo* bus) = 0;
    virtual tresult VST3_API getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;
    virtual tresult VST3_API activateBus(int32 type, int32 dir, int32 index, TBool state) = 0;
    virtual tresult VST3_API setActive(TBool state) = 0;
    virtual tresult VST3_API setState(IBStream* state) = 0;
    virtual tresult VST3_API getState(IBStream* state) = 0;
};
inline constexpr Uid iidIComponent = Uid::of(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

class IAudioProcessor : public FUnknown {
public:
    virtual tresult VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                SpeakerArrangement* outputs, int32 numOuts) = 0;
    virtual tresult VST3_API getBusArrangement(int32 dir, int32 index, SpeakerArrangement* arr) = 0;
    virtual tresult VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 VST3_API getLatencySamples() = 0;
    // Hosts call this while the component is inactive, before setActive, so the sample rate and
    // largest block are known before processing starts.
    virtual tresult VST3_API setupProcessing(ProcessSetup* setup) = 0;
    virtual tresult VST3_API setProcessing(TBool state) = 0;
    virtual tresult VST3_API process(ProcessData* data) = 0;
    virtual uint32 VST3_API getTailSamples() = 0;
};
inline constexpr Uid iidIAudioProcessor = Uid::of(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

class IProcessContextRequirements : public FUnknown {
public:
    // The returned bits name the ProcessContext fields the plug-in wants filled.
    virtual uint32 VST3_API getProcessContextRequirements() = 0;
};
inline constexpr Uid iidIProcessContextRequirements =
    Uid::of(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

// ---------------------------------------------------------------------------------------------
// Controller.

enum ParameterFlags : int32 {
    // Each flag is a separate bit, so they are joined with a bitwise or, as describeParameter does
    // for bypass: 0x10000 | 1 gives 0x10001.
    kCanAutomate = 1,
    kIsReadOnly = 2,
    kIsList = 8,
    kIsHidden = 16,
    kIsBypass = 0x10000,
};

struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // The number of steps, one less than the number of values: 1 is an on/off switch and 0 means
    // continuous.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    int32 unitId;
    int32 flags;
};

// The host implements this and the controller calls it. A user's edit is reported as beginEdit,
// any number of performEdit calls and then endEdit, which lets the host record it as one gesture.
class IComponentHandler : public FUnknown {
public:
    virtual tresult VST3_API beginEdit(ParamID id) = 0;
    virtual tresult VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3_API endEdit(ParamID id) = 0;
    virtual tresult VST3_API restartComponent(int32 flags) = 0;
};
inline constexpr Uid iidIComponentHandler = Uid::of(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

class IPlugView;  // no editor

class IEditController : public IPluginBase {
public:
    // Receives the state the component wrote, so the controller can match its parameter values to
    // it; setState is for the controller's own data.
    virtual tresult VST3_API setComponentState(IBStream* state) = 0;
    virtual tresult VST3_API setState(IBStream* state) = 0;
    virtual tresult VST3_API getState(IBStream* state) = 0;
    virtual int32 VST3_API getParameterCount() = 0;
    virtual tresult VST3_API getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;
    // The caller supplies a String128, so at most 127 units and the NUL may be written.
    virtual tresult VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                   char16* string) = 0;
    virtual tresult VST3_API getParamValueByString(ParamID id, char16* string,
                                                   ParamValue* valueNormalized) = 0;
    virtual ParamValue VST3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue VST3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3_API getParamNormalized(ParamID id) = 0;
    virtual tresult VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_API setComponentHandler(IComponentHandler* handler) = 0;
    // A null result tells the host that there is no view, and it can show its own generic
    // controls.
    virtual IPlugView* VST3_API createView(const char* name) = 0;
};
inline constexpr Uid iidIEditController = Uid::of(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

// ---------------------------------------------------------------------------------------------
// The host's context.

class IHostApplication : public FUnknown {
public:
    virtual tresult VST3_API getName(char16* name) = 0;
    // Both identifiers are 16 raw bytes, not text, and may contain zero bytes.
    virtual tresult VST3_API createInstance(char* cid, char* iid, void** obj) = 0;
};
inline constexpr Uid iidIHostApplication = Uid::of(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

// The asserts turn a layout that differs from the host's into a compile error. Here 12 bytes of
// integers, 256 of name and 8 more make 276.
static_assert(sizeof(BusInfo) == 276, "bus info layout");
// Three integers end at byte 12, and 4 bytes of padding bring the double to 16.
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16,
              "process setup layout");
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, channelBuffers32) == 16,
              "audio bus buffers layout");
// The identifier and three 256-byte strings end at 772; the step count then brings the default
// value to 776, a multiple of 8, with no padding.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
                  offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
                  offsetof(ParameterInfo, flags) == 788,
              "parameter info layout");
// The last field ends at 108 and the alignment of the doubles rounds the size up to 112.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, samplesToNextClock) == 104,
              "process context layout");
// With 8-byte pointers the five integers pad from 20 to 24 and seven pointers add 56, giving 80.
// With 4-byte pointers it is 20 + 28 = 48.
static_assert(sizeof(ProcessData) == (sizeof(void*) == 8 ? 80 : 48), "process data layout");
static_assert(offsetof(ProcessData, processContext) == (sizeof(void*) == 8 ? 72 : 44),
              "process data offsets");

}  // namespace vst3
