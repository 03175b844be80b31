// State and chunk files: every byte back as written, and a reason for what cannot be read or
// written.
#include <gtest/gtest.h>

#include "byte_file.h"
#include "scratch_folder.h"

namespace fenmoor::host {
namespace {

TEST(ByteFile, RoundTripsEveryByteAndNamesWhatFails)
{
    const test::ScratchFolder scratch;
    ASSERT_TRUE(scratch.made());
    const std::string path = scratch.file("state.bin");
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>(255 - i));
    std::string error;
    ASSERT_TRUE(writeBytes(path, bytes, error)) << error;
    std::vector<unsigned char> back = {1, 2, 3};
    ASSERT_TRUE(readBytes(path, back, error)) << error;
    EXPECT_EQ(back, bytes);
    ASSERT_TRUE(writeBytes(path, {}, error)) << error;
    ASSERT_TRUE(readBytes(path, back, error)) << error;
    EXPECT_TRUE(back.empty());

    EXPECT_FALSE(readBytes("/nonexistent/state.bin", back, error));
    EXPECT_EQ(error, "cannot open /nonexistent/state.bin");
    EXPECT_FALSE(writeBytes("/nonexistent/state.bin", bytes, error));
    EXPECT_EQ(error, "cannot write /nonexistent/state.bin");
}

}  // namespace
}  // namespace fenmoor::host
