// The built LV2 bundle under test, its library loaded once per test program, and instances
// created the way the golden table expects: the C library's generator set to 1 just before
// instantiation (the plug-in's rand resolves to the test program's, see reference_rand.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controls.h"
#include "lv2_host.h"
#include "ports.h"

namespace fenmoor::lv2test {

const lv2host::Library& bundleLibrary();
const LV2_Descriptor& descriptor();

// An instance with every port connected to its own buffers; controls start at the ports'
// defaults. Frames up to capacity per run.
struct Rig {
    explicit Rig(double rate = 48000.0, uint32_t capacity = 4096);
    // Copies the input in, runs, leaves the output in outLeft/outRight.
    void run(uint32_t frames);

    std::unique_ptr<lv2host::Instance> instance;
    float controls[controlCount];
    std::vector<float> inLeft, inRight, outLeft, outRight;
};

// The port value a stored (VST) value takes: the step for a step port, else the value itself.
float portValueFor(int control, float stored);

inline uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace fenmoor::lv2test
