// The main of a test program that runs a macOS bundle's code through a test host: the hosts
// load bundles with the Mach-O loader, binding the format's own host calls beside the Darwin
// imports.
#include <gtest/gtest.h>

#include "macho_library.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    fenmoor::macho::loadBundlesInHosts(fenmoor::macho::hostImports());
    return RUN_ALL_TESTS();
}
