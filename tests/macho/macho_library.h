// Makes the test hosts load macOS bundles: host::DynamicLibrary opens a bundle (or a Mach-O
// file) through MachoImage with the Darwin import bindings, and finds an export by its C name
// ("clap_entry" is the image's "_clap_entry"; a VST 3 host's ModuleEntry and ModuleExit are
// the Mac module's bundleEntry and bundleExit).
#pragma once

#include <string>
#include <vector>

#include "darwin_imports.h"
#include "macho_image.h"

namespace fenmoor::macho {

// The executable of a bundle folder (Contents/MacOS/<the bundle's name without extension>),
// also for a path to a missing file in its Contents/ (where a Linux host looks for its binary);
// any other path is taken as the Mach-O file itself.
std::string bundleExecutable(const std::string& path);

// From now on every host::DynamicLibrary::open loads with MachoImage, binding `extra` beside
// the Darwin imports. Each file is mapped once and stays mapped (a reopen gives the same image).
void loadBundlesInHosts(std::vector<ExtraImport> extra = {});

// The host calls a test program's format imports from the bundle, bound beside the Darwin
// imports (each test program defines this).
std::vector<ExtraImport> hostImports();

// The image the hosts open from `path` (after loadBundlesInHosts), loaded now if no host has
// yet; null and the reason when it does not load.
const MachoImage* hostedImage(const std::string& path, std::string& error);

}  // namespace fenmoor::macho
