// The VST 3 bundle under test, loaded once per test program through the host library, and
// instances set up as a host sets them up, drawing their noise seeds from the C library's
// generator set to 1 just before.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "host_objects.h"
#include "stereo_buffer.h"
#include "vst3_module.h"
#include "vst3_plugin.h"

namespace fenmoor::vst3test {

using vst3host::MemoryStream;
using vst3host::ParameterChanges;
using vst3host::Vst3Module;
using vst3host::Vst3Plugin;

constexpr vst3::ParamID bypassId = 6;

// FENMOOR_VST3_BUNDLE names build/plugins/Fenmoor.vst3 (or the sanitizer build's).
const Vst3Module& bundle();

// A fresh instance (null only on failure, which the test reports).
std::unique_ptr<Vst3Plugin> newInstance();
// A fresh instance, set up and processing at the rate with 32- or 64-bit samples.
std::unique_ptr<Vst3Plugin> startedInstance(double rate = 48000.0,
                                            int32_t sampleSize = vst3::kSample32,
                                            int32_t maxBlock = 8192);

using test::bitsOf;
using test::StereoBuffer;

// The 24 state bytes of six values, little-endian floats.
std::vector<unsigned char> stateOf(const float values[6]);
float stateValue(const std::vector<unsigned char>& state, int index);

}  // namespace fenmoor::vst3test
