// The bundle under test loads with every import bound to a named implementation (the list is
// printed). The loader's refusals: an import without an implementation is named and the image does
// not load; files that are no bundle of this machine are refused with their reason; the binding of
// dyld_stub_binder aborts loudly instead of returning.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "darwin_imports.h"
#include "macho_library.h"

namespace fenmoor::macho {
namespace {

std::string loadError(const std::string& path, const ImportResolver& resolve)
{
    std::string error;
    const auto image = MachoImage::load(path, resolve, error);
    EXPECT_EQ(image, nullptr);
    return error;
}

TEST(MachoLoader, EveryImportOfTheBundleIsBoundToANamedImplementation)
{
    std::string error;
    const MachoImage* image = hostedImage(FENMOOR_MACHO_BUNDLE, error);
    ASSERT_NE(image, nullptr) << error;
    std::ostringstream list;
    bool boundRand = false;
    for (const auto& import : image->imports()) {
        EXPECT_FALSE(import.implementation.empty()) << import.symbol;
        list << "  " << import.symbol << " (" << import.library << "): " << import.implementation
             << "\n";
        boundRand |= import.symbol == "_rand" && import.implementation == "the test program's rand";
    }
    EXPECT_TRUE(boundRand) << "rand is not the test program's:\n" << list.str();
    std::cout << image->imports().size() << " imports of " << image->path() << " ("
              << MachoImage::architecture() << "):\n"
              << list.str();
}

#if defined(__x86_64__)
// The x86_64 slice's exception frames are registered with the process's unwinder, so an
// exception thrown in the bundle's code can unwind through it (the arm64 slice has none).
extern "C" const void* _Unwind_Find_FDE(const void* pc, void* bases);

// Each FDE's start, as the image's own __eh_frame gives it (the bundles' CIEs all give FDE
// starts as 8-byte pc-relative pointers, encoding 0x10, right after the CIE pointer), must lead
// the unwinder to an FDE of the registered copy that covers it. FDEs may overlap, so the one
// answering need not be the one asked about. A copy whose pointers were not moved, or moved
// wrongly, claims other addresses. Returns the number of FDEs.
int expectFramesFound(const MachoImage& image)
{
    const MachoImage::Frames& frames = image.frames();
    EXPECT_NE(frames.registered, nullptr);
    if (!frames.registered) return 0;
    int fdes = 0;
    for (size_t at = 0; at + 16 <= frames.size;) {
        uint32_t length, cie;
        std::memcpy(&length, frames.section + at, 4);
        std::memcpy(&cie, frames.section + at + 4, 4);
        if (length == 0 || at + 4 + length > frames.size) break;
        if (cie != 0) {
            int64_t relative;
            std::memcpy(&relative, frames.section + at + 8, 8);
            const uint8_t* start = frames.section + at + 8 + relative;
            void* bases[3] = {};  // text, data, function
            const auto* fde = static_cast<const uint8_t*>(_Unwind_Find_FDE(start, bases));
            EXPECT_TRUE(fde >= frames.registered && fde < frames.registered + frames.size &&
                        bases[2] <= start)
                << "FDE at section offset " << at;
            ++fdes;
        }
        at += 4 + length;
    }
    return fdes;
}

TEST(MachoLoader, TheUnwinderFindsTheBundlesFrames)
{
    std::string error;
    const MachoImage* image = hostedImage(FENMOOR_MACHO_BUNDLE, error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_GT(expectFramesFound(*image), 0);
}

// What follows __eh_frame in its segment does not matter: with the padding after it made
// non-zero (no end marker there), the slice still loads and its frames are registered.
TEST(MachoLoader, FramesRegisterWhateverFollowsTheSection)
{
    std::string error;
    const MachoImage* image = hostedImage(FENMOOR_MACHO_BUNDLE, error);
    ASSERT_NE(image, nullptr) << error;
    std::ifstream in(image->path(), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // The slice's place in the universal file (big-endian fat_arch: cpu type, subtype, offset).
    auto bigEndian = [&](size_t at) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | uint8_t(bytes.at(at + k));
        return v;
    };
    size_t slice = 0;
    for (uint32_t k = 0; bigEndian(0) == 0xCAFEBABE && k < bigEndian(4); ++k)
        if (bigEndian(8 + 20 * k) == 0x01000007) slice = bigEndian(8 + 20 * k + 8);
    // __TEXT starts the file and the image, so an image offset is a file offset in the slice.
    const MachoImage::Frames& frames = image->frames();
    const size_t after = slice + size_t(frames.section - image->base()) + frames.size;
    ASSERT_LE(after + 4, bytes.size());
    ASSERT_EQ(std::string(&bytes[after], 4), std::string(4, '\0')) << "no padding to change";
    std::memset(&bytes[after], 0xFF, 4);
    const std::string patched = ::testing::TempDir() + "eh_frame_not_terminated";
    std::ofstream(patched, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    // Kept loaded until the process ends, as every image: its static destructors may be on
    // the process's atexit list.
    const MachoImage* loaded =
        MachoImage::load(patched, darwinImports(hostImports()), error).release();
    std::remove(patched.c_str());
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_GT(expectFramesFound(*loaded), 0);
}
#endif

TEST(MachoLoader, AnImportWithoutImplementationIsNamed)
{
    const std::string error = loadError(bundleExecutable(FENMOOR_MACHO_BUNDLE),
                                        darwinImports(hostImports(), {"_rand", "_memcpy"}));
    EXPECT_NE(error.find("2 imports without an implementation"), std::string::npos) << error;
    EXPECT_NE(error.find("_rand (/usr/lib/libSystem.B.dylib)"), std::string::npos) << error;
    EXPECT_NE(error.find("_memcpy (/usr/lib/libSystem.B.dylib)"), std::string::npos) << error;
}

TEST(MachoLoader, RefusesWhatIsNoBundleOfThisMachine)
{
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/nonexistent/Fenmoor", "cannot read"},
        {FENMOOR_GOLDEN_FILE, "not a 64-bit Mach-O file"},
    };
    for (const auto& c : cases) {
        const std::string error = loadError(c.path, darwinImports(hostImports()));
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
}

TEST(MachoLoaderDeathTest, TheStubBinderAbortsNamingItself)
{
    using Call = void (*)();
    EXPECT_DEATH(reinterpret_cast<Call>(unboundImportTrap())(), "dyld_stub_binder");
}

}  // namespace
}  // namespace fenmoor::macho
