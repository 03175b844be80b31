// The 24-byte chunk: contents, clamping on load, short and missing data, and its buffer.
#include <cmath>
#include <limits>

#include "plugin_fixture.h"

namespace fenmoor::vsttest {
namespace {

using Bytes = std::vector<unsigned char>;

// The chunk of a fresh instance, written out byte by byte: 0.65, 0.75, 0.75, 0.54, 0.5, 0 as
// little-endian floats. Every binary (Linux, Windows 64-bit and 32-bit) must give and accept
// exactly these bytes, so a state saved by one loads in the others.
const Bytes freshChunk = {
    0x66, 0x66, 0x26, 0x3f, 0x00, 0x00, 0x40, 0x3f, 0x00, 0x00, 0x40, 0x3f,
    0x71, 0x3d, 0x0a, 0x3f, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x00,
};

Bytes chunkOf(const float (&values)[6])
{
    Bytes bytes;
    for (float v : values) {
        const uint32_t b = bitsOf(v);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(b >> (8 * i)));
    }
    return bytes;
}

TEST(VstChunk, FreshChunkIsTheSixDefaultsForBankAndProgram)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->getChunk(false), freshChunk);
    EXPECT_EQ(plugin->getChunk(true), freshChunk);
}

TEST(VstChunk, SavedBytesLoadIntoAnotherInstanceBitForBit)
{
    const float values[6] = {0.1f, 0.2f, 0.9f, 0.33f, 0.77f, 0.01f};
    auto a = newInstance();
    ASSERT_TRUE(a);
    for (int i = 0; i < 6; ++i) a->setParameter(i, values[i]);
    const Bytes saved = a->getChunk(false);
    EXPECT_EQ(saved, chunkOf(values));
    auto b = newInstance();
    ASSERT_TRUE(b);
    b->dispatch(effSetProgramName, 0, 0, const_cast<char*>("Mine"));
    EXPECT_EQ(b->setChunk(saved, true), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bitsOf(b->getParameter(i)), bitsOf(values[i]));
    EXPECT_EQ(b->programName(), "Mine");  // not part of the chunk
    EXPECT_EQ(b->setChunk(freshChunk, false), 0);
    EXPECT_EQ(b->getChunk(true), freshChunk);
}

TEST(VstChunk, LoadClampsIntoZeroToOneAndIgnoresBytesAfterTheSixValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes bytes = chunkOf({-0.5f, 0.25f, 2.0f, -1.0e30f, nan, 1.5f});
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    plugin->setChunk(bytes, false);
    EXPECT_EQ(plugin->getParameter(0), 0.0f);
    EXPECT_EQ(plugin->getParameter(1), 0.25f);
    EXPECT_EQ(plugin->getParameter(2), 1.0f);
    EXPECT_EQ(plugin->getParameter(3), 0.0f);
    EXPECT_TRUE(std::isnan(plugin->getParameter(4)));  // stored as given; processing uses 0.5
    EXPECT_EQ(plugin->getParameter(5), 1.0f);
}

// A short chunk loads only the whole values it holds, reading nothing past its size; a chunk
// the host does not give loads nothing.
TEST(VstChunk, ShortOrMissingChunkReadsNothingBeyondItsSize)
{
    const float values[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f};
    const Bytes full = chunkOf(values);
    const float defaults[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f};
    for (size_t size : {0, 1, 3, 4, 5, 11, 12, 23}) {
        auto plugin = newInstance();
        ASSERT_TRUE(plugin);
        // The exact size on the heap, so that a read past it shows under the address checker.
        std::unique_ptr<unsigned char[]> data(new unsigned char[size ? size : 1]);
        std::memcpy(data.get(), full.data(), size);
        plugin->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(size), data.get());
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(plugin->getParameter(static_cast<VstInt32>(i)),
                      i < size / 4 ? values[i] : defaults[i])
                << "size " << size << " value " << i;
    }
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->dispatch(effSetChunk, 0, 24, nullptr), 0);
    EXPECT_EQ(plugin->dispatch(effSetChunk, 0, -24, const_cast<unsigned char*>(full.data())), 0);
    EXPECT_EQ(plugin->getChunk(false), freshChunk);
}

TEST(VstChunk, RepeatedRequestsReuseOneBufferThatStaysReadable)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    void* first = nullptr;
    ASSERT_EQ(plugin->dispatch(effGetChunk, 0, 0, &first), 24);
    for (int i = 0; i < 1000; ++i) {
        void* again = nullptr;
        ASSERT_EQ(plugin->dispatch(effGetChunk, i & 1, 0, &again), 24);
        EXPECT_EQ(again, first);
    }
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(first), static_cast<unsigned char*>(first) + 24),
              freshChunk);
}

}  // namespace
}  // namespace fenmoor::vsttest
