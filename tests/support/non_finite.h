// Bit patterns a hostile host's saved state may hold in place of a value: quiet NaNs with a
// payload and with the sign set, a signalling NaN and both infinities.
#pragma once

#include <cstdint>

namespace fenmoor::test {

inline constexpr uint32_t nonFiniteBits[] = {0x7fc0dead, 0xffc00000, 0x7f800001, 0x7f800000,
                                             0xff800000};

// A 24-byte state (six little-endian floats) with the value at `index` replaced by `bits`.
template <typename Bytes>
Bytes withBitsAt(Bytes state, int index, uint32_t bits)
{
    for (int b = 0; b < 4; ++b) state[4 * index + b] = static_cast<unsigned char>(bits >> (8 * b));
    return state;
}

}  // namespace fenmoor::test
