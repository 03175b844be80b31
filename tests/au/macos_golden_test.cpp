// macOS: the golden Audio Unit cases through the built bundle, hosted by the system's own Audio
// Unit calls. The bundle's factory is registered with this process only, an instance made from
// it, and every case rendered as the Linux golden test renders it: one kernel per channel,
// parameters set per block, rand seeded with 1 before initialising. The bundle draws its seeds
// from the system's rand, so the digests are those of the macOS table.
#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CoreFoundation.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "golden.h"

namespace fenmoor {
namespace {

using golden::Case;

// Packs four characters with the first in the highest byte: "Fnmr" gives 0x466E6D72. The array
// length of 5 counts the terminating zero, so a literal of another length doesn't compile. The
// UInt8 casts keep a negative char from spreading its sign into the higher bytes.
constexpr OSType code(const char (&c)[5])
{
    return (OSType(UInt8(c[0])) << 24) | (OSType(UInt8(c[1])) << 16) | (OSType(UInt8(c[2])) << 8) |
           OSType(UInt8(c[3]));
}

// The bundle's factory, registered once for this process.
AudioComponent component()
{
    // The static runs its initialiser on the first call only, so a failure is remembered too and
    // later calls return null again. The library is left open because the registered factory
    // points into it.
    static const AudioComponent registered = [] {
        void* library = dlopen(FENMOOR_AU_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!library) return AudioComponent(nullptr);
        auto factory =
            reinterpret_cast<AudioComponentFactoryFunction>(dlsym(library, "FenmoorFactory"));
        if (!factory) return AudioComponent(nullptr);
        AudioComponentDescription description{kAudioUnitType_Effect, code("Fnmr"), code("Lksp"), 0,
                                              0};
        return AudioComponentRegister(&description, CFSTR("larkspire: Fenmoor (test)"), 0x00010000,
                                      factory);
    }();
    return registered;
}

// What the render callback needs to find its samples: the case, and the position in the whole
// signal where the current block starts.
struct Input {
    const Case* c;
    uint32_t start;
};

// Called by the unit while AudioUnitRender runs, to pull its input. Frame i of the request is
// sample start + i of the case, so the signal continues across blocks.
OSStatus provideInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                      UInt32 frames, AudioBufferList* ioData)
{
    const Input& in = *static_cast<const Input*>(refCon);
    for (UInt32 ch = 0; ch < ioData->mNumberBuffers; ++ch) {
        auto* samples = static_cast<float*>(ioData->mBuffers[ch].mData);
        for (UInt32 i = 0; i < frames; ++i)
            samples[i] = golden::inputSample(*in.c, int(ch), in.start + i);
    }
    return noErr;
}

uint64_t renderThroughSystem(const Case& c)
{
    const std::vector<golden::Block> blocks = golden::blocksOf(c);
    // Starting at 1 keeps the slice limit and the buffers nonempty even for a case without blocks.
    UInt32 largest = 1;
    for (const auto& b : blocks) largest = std::max(largest, b.frames);
    const UInt32 channels = UInt32(c.channels);

    AudioComponentInstance unit = nullptr;
    EXPECT_EQ(AudioComponentInstanceNew(component(), &unit), noErr);
    if (!unit) return 0;

    AudioStreamBasicDescription format{};
    format.mSampleRate = c.sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags =
        kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    // In non-interleaved audio the packet and frame sizes describe one channel's buffer, so they
    // stay at 4 bytes whatever the channel count.
    format.mBytesPerPacket = 4;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 4;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, 0, &format,
                                       sizeof format),
                  noErr);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice,
                                   kAudioUnitScope_Global, 0, &largest, sizeof largest),
              noErr);
    // The unit keeps a pointer to this through the callback's refCon, so it must outlive every
    // render below.
    Input input{&c, 0};
    AURenderCallbackStruct callback{provideInput, &input};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback,
                                   kAudioUnitScope_Input, 0, &callback, sizeof callback),
              noErr);
    // Format, slice limit and callback are already set, so nothing but initialising follows the
    // seeding and the draws start at the first value of rand.
    srand(1);
    EXPECT_EQ(AudioUnitInitialize(unit), noErr);

    std::vector<std::vector<float>> out(channels, std::vector<float>(largest));
    // AudioBufferList declares just one buffer, so room for the others is added by hand. With
    // 64-bit pointers two channels take 8 + 2 * 16 = 40 bytes.
    std::vector<char> listStorage(offsetof(AudioBufferList, mBuffers) +
                                  sizeof(AudioBuffer) * channels);
    auto* list = reinterpret_cast<AudioBufferList*>(listStorage.data());
    golden::Digest digest;
    AudioTimeStamp time{};
    time.mFlags = kAudioTimeStampSampleTimeValid;
    for (const auto& b : blocks) {
        for (AudioUnitParameterID id = 0; id < 6; ++id)
            EXPECT_EQ(AudioUnitSetParameter(unit, id, kAudioUnitScope_Global, 0, b.controls[id], 0),
                      noErr);
        list->mNumberBuffers = channels;
        // Filled in again for each block, since the size follows the block's frames and a unit may
        // put its own pointers in the list while rendering.
        for (UInt32 ch = 0; ch < channels; ++ch)
            list->mBuffers[ch] = AudioBuffer{1, UInt32(b.frames * sizeof(float)), out[ch].data()};
        // Must be set before AudioUnitRender, which calls provideInput.
        input.start = b.start;
        AudioUnitRenderActionFlags flags = 0;
        EXPECT_EQ(AudioUnitRender(unit, &flags, &time, 0, b.frames, list), noErr);
        time.mSampleTime += b.frames;
        // Samples are read through the list, not from out, in case the unit supplied its own
        // buffers. The digest takes all channels of one frame before the next frame, the order the
        // other golden test uses.
        for (UInt32 i = 0; i < b.frames; ++i)
            for (UInt32 ch = 0; ch < channels; ++ch)
                digest.add(static_cast<const float*>(list->mBuffers[ch].mData)[i]);
    }
    AudioUnitUninitialize(unit);
    AudioComponentInstanceDispose(unit);
    return digest.value;
}

TEST(AuGoldenMacos, EveryAudioUnitCaseThroughTheSystemHost)
{
    // Stops the test here, before each case fails for the same reason.
    ASSERT_NE(component(), nullptr) << "cannot load or register " << FENMOOR_AU_PLUGIN;
    int cases = 0;
    for (const Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Au) continue;
        ++cases;
        EXPECT_EQ(golden::formatDigest(renderThroughSystem(c)),
                  golden::formatDigest(golden::macosDigest(c)))
            << c.name;
    }
    // Without this, a table holding no Audio Unit case would pass with nothing compared.
    EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace fenmoor
