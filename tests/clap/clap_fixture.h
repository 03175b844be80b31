// The CLAP file under test (and the VST binary of the same build, for comparisons), each loaded
// once per test program, and instances created the way the golden table expects: the C
// library's generator set to 1 just before the instance is made, on the calling thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "clap_instance.h"
#include "clap_library.h"
#include "stereo_buffer.h"
#include "vst_library.h"
#include "vst_plugin.h"

namespace fenmoor::claptest {

using Bytes = std::vector<unsigned char>;
using claphost::ClapInstance;
using claphost::EventList;
using claphost::ParamChange;

const claphost::ClapLibrary& clapLibrary();  // FENMOOR_CLAP_PLUGIN
std::unique_ptr<ClapInstance> newClap();
// A fresh instance, active at the rate for blocks up to maxFrames and processing.
std::unique_ptr<ClapInstance> runningClap(double rate = 48000.0, uint32_t maxFrames = 4096);

std::unique_ptr<vsthost::VstPlugin> newVst();  // FENMOOR_VST_PLUGIN, opened and resumed
std::unique_ptr<vsthost::VstPlugin> runningVst(float rate = 48000.0f);

using test::bitsOf;
using test::StereoBuffer;

// A fixed white noise, different per channel.
float noise(int channel, uint32_t frame);

// Six stored values as the 24 state bytes.
Bytes stateOf(const float (&values)[6]);

}  // namespace fenmoor::claptest
