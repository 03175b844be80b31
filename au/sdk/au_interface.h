// The Audio Unit version 2 binary interface as macOS lays it out (64-bit, natural alignment;
// ComponentParameters packed to 2, AudioComponentDescription to 4): the types, records and
// numbers the unit and the test host use, declared by us. Needs the Core Foundation types
// (CFStringRef) declared first. Included by au_types.h on Linux, where the system frameworks do
// not exist, and by the macOS stand-in framework headers of the bundle check.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 8, "the Audio Unit interface declared here is 64-bit only");

using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt32 = uint32_t;
using SInt32 = int32_t;
using UInt64 = uint64_t;
using Float32 = float;
using Float64 = double;
using Boolean = unsigned char;
using OSStatus = int32_t;
using OSErr = int16_t;
using ComponentResult = int32_t;
using OSType = uint32_t;
using Handle = char**;

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;
using AudioUnitRenderActionFlags = UInt32;
using AudioUnitParameterUnit = UInt32;
using AudioUnitParameterOptions = UInt32;

// Left incomplete on purpose: instances are passed around as handles, and two distinct tag types
// keep a ComponentInstance from converting to an AudioComponentInstance without a cast.
struct ComponentInstanceRecord;
using ComponentInstance = ComponentInstanceRecord*;
struct OpaqueAudioComponentInstance;
using AudioComponentInstance = OpaqueAudioComponentInstance*;
using AudioUnit = AudioComponentInstance;

extern "C" {

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    UInt32 mFormatID;
    UInt32 mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

// Allocate by buffer count, not by sizeof: the array starts at byte 8 after 4 bytes of padding, so
// n buffers take 8 + 16 × n bytes. Two buffers need 40, while sizeof covers just one (24).
struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];  // variable length
};

struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    UInt32 mType;
    UInt32 mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};

// The four leading 8-byte fields take 32 bytes and SMPTETime takes 24, which puts mFlags at 56.
struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    UInt32 mFlags;
    UInt32 mReserved;
};

// Two gaps come from pointer alignment: 4 bytes after name (52 to 56) and 4 after clumpID (68 to
// 72). Four more at the end round 100 up to 104.
struct AudioUnitParameterInfo {
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
};

typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                     UInt32 inNumberFrames, AudioBufferList* ioData);
typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit,
                                              AudioUnitPropertyID inID, AudioUnitScope inScope,
                                              AudioUnitElement inElement);

struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
};

struct AudioUnitConnection {
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
};

struct HostCallbackInfo {
    void* hostUserData;
    void* beatAndTempoProc;
    void* musicalTimeLocationProc;
    void* transportStateProc;
    void* transportStateProc2;
};

// Both union members start at byte 16. The ramp form fills all 16 bytes of the union, the
// immediate form the first 8, so eventType has to be read before either is used.
struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    UInt32 eventType;
    union {
        struct {
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
};

#pragma pack(push, 2)
// The header is 8 bytes and each argument slot is one 8-byte long, so a call with three slots
// occupies 8 + 3 × 8 = 32 bytes. Packing to 2 also lowers the alignment of the record, so a block
// may start at any even address.
struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize;  // bytes of argument slots
    SInt16 what;      // the selector
    UInt32 padding;
    long params[1];  // variable length
};
#pragma pack(pop)

#pragma pack(push, 4)
struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
#pragma pack(pop)

// A generic type for methods with differing signatures. Cast to the real signature before calling:
// on Apple arm64, variadic arguments travel on the stack while named ones use registers, so a call
// through this type would misplace them.
typedef OSStatus (*AudioComponentMethod)(void* self, ...);

struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance instance);
    OSStatus (*Close)(void* self);
    AudioComponentMethod (*Lookup)(SInt16 selector);
    void* reserved;
};

}  // extern "C"

static_assert(sizeof(AudioStreamBasicDescription) == 40, "stream format layout");
static_assert(sizeof(AudioBuffer) == 16 && sizeof(AudioBufferList) == 24, "buffer list layout");
// The mFlags offset also guards SMPTETime, which has no assertion of its own: growth there moves
// the flags away from 56.
static_assert(sizeof(AudioTimeStamp) == 64 && offsetof(AudioTimeStamp, mFlags) == 56,
              "time stamp layout");
static_assert(sizeof(AudioUnitParameterInfo) == 104 &&
                  offsetof(AudioUnitParameterInfo, cfNameString) == 72 &&
                  offsetof(AudioUnitParameterInfo, flags) == 96,
              "parameter info layout");
static_assert(sizeof(ComponentParameters) == 16 && offsetof(ComponentParameters, params) == 8,
              "parameter block layout");
static_assert(sizeof(AudioComponentDescription) == 20, "component description layout");
static_assert(sizeof(AudioComponentPlugInInterface) == 32, "plug-in interface layout");
static_assert(sizeof(AudioUnitParameterEvent) == 32, "parameter event layout");
static_assert(sizeof(AudioUnitConnection) == 16 && sizeof(HostCallbackInfo) == 40,
              "connection and host callback layout");

#include "au_constants.h"
