// The bundle under test loads with every import bound to a named implementation (the list is
// printed). The loader's refusals: an import without an implementation is named and the image does
// not load; files that are no bundle of this machine are refused with their reason; the binding of
// dyld_stub_binder aborts loudly instead of returning.
#include <cstring>
#include <iostream>
#include <sstream>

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

TEST(MachoLoader, TheUnwinderFindsTheBundlesFrames)
{
    std::string error;
    const MachoImage* image = hostedImage(FENMOOR_MACHO_BUNDLE, error);
    ASSERT_NE(image, nullptr) << error;
    const MachoImage::Frames& frames = image->frames();
    ASSERT_NE(frames.registered, nullptr);
    // Each FDE's start, as the image's own __eh_frame gives it (the bundles' CIEs all give FDE
    // starts as 8-byte pc-relative pointers, encoding 0x10, right after the CIE pointer), must
    // lead the unwinder to an FDE of the registered copy that covers it. FDEs may overlap, so
    // the one answering need not be the one asked about. A copy whose pointers were not moved,
    // or moved wrongly, claims other addresses.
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
    EXPECT_GT(fdes, 0);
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
