// The plug-in binary under test, loaded once per test program through the host library, and
// instances created the way the golden table expects: the C library's generator set to 1 just
// before the entry point, on the calling thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stereo_buffer.h"
#include "vst_library.h"
#include "vst_plugin.h"

namespace fenmoor::vsttest {

using vsthost::HostConfig;
using vsthost::VstPlugin;

// FENMOOR_VST_PLUGIN names Fenmoor.so, Fenmoor64.dll or Fenmoor32.dll.
const host::DynamicLibrary& pluginLibrary();

// A fresh instance (null only on failure, which the test reports).
std::unique_ptr<VstPlugin> newInstance(HostConfig config = HostConfig{});

using test::bitsOf;
using test::StereoBuffer;

}  // namespace fenmoor::vsttest
