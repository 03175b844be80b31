// The bundle under test loads with every import bound to a named implementation (the list is
// printed). The loader's refusals: an import without an implementation is named and the image does
// not load; files that are no bundle of this machine are refused with their reason; the binding of
// dyld_stub_binder aborts loudly instead of returning.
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
    // Functions with a frame description (those compact unwind information cannot describe)
    // lie somewhere in the image: the unwinder must know some address of it.
    void* bases[3];
    int found = 0;
    for (size_t at = 0; at < image->size(); at += 16)
        found += _Unwind_Find_FDE(image->base() + at, bases) != nullptr;
    EXPECT_GT(found, 0);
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
