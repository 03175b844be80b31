// What the plug-in format tests share to feed an instance and compare its output: a stereo
// block of either sample type with the channel pointer arrays the entry points take, and a
// float's bit pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace fenmoor::test {

template <typename Sample>
struct StereoBuffer {
    explicit StereoBuffer(size_t frames) : left(frames), right(frames)
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
    }
    std::vector<Sample> left, right;
    Sample* pointers[2];
    Sample** channels() { return pointers; }
};

// Bit pattern of a float, for bit-exact comparisons that also hold for NaN.
inline uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace fenmoor::test
