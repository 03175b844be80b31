// Loading a binary by path, finding its exports, and refusing what does not load.
#include <gtest/gtest.h>

#include <fstream>

#include "dynamic_library.h"
#include "scratch_folder.h"

namespace fenmoor::host {
namespace {

TEST(DynamicLibrary, FindsExportsOfALoadedFile)
{
    // Starts empty so that a failed load can print its reason through the assertion below, which
    // also stops the test before a null library is used.
    std::string error;
    auto library = DynamicLibrary::open(FENMOOR_LOADABLE, error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->path(), FENMOOR_LOADABLE);
    // The lookup gives an untyped address, so the cast has to match the exported function, int
    // with no arguments. Its extern "C" linkage is what lets the plain name find it.
    auto answer = reinterpret_cast<int (*)()>(library->symbol("fenmoorLoadableAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library->symbol("VSTPluginMain"), nullptr);
    EXPECT_EQ(library->symbol(nullptr), nullptr);
}

TEST(DynamicLibrary, RefusesWhatDoesNotLoadWithTheReason)
{
    const test::ScratchFolder scratch;
    ASSERT_TRUE(scratch.made());
    const std::string notALibrary = scratch.file("not-a-library.bin");
    std::ofstream(notALibrary) << "plain text, no binary";
    for (const std::string& path : {std::string("/nonexistent/Fenmoor.so"), notALibrary,
                                    std::string("no-such-file-here.so"), std::string()}) {
        // A fresh string for each path, so a reason left by the previous one cannot satisfy the
        // checks.
        std::string error;
        EXPECT_EQ(DynamicLibrary::open(path, error), nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
        // For the empty path find() returns 0 whatever the message says, so there only the two
        // checks above count.
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace fenmoor::host
