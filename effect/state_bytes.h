// The stored values as the state every format saves: each value's float bits, least
// significant byte first, in control order (4 bytes a value, 24 in all).
#pragma once

#include <cstdint>
#include <cstring>

#include "controls.h"

namespace fenmoor {

constexpr std::size_t stateValueBytes = 4;
constexpr std::size_t stateByteCount = stateValueBytes * controlCount;

inline void writeStateValue(float value, unsigned char* bytes)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (std::size_t i = 0; i < stateValueBytes; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

inline float readStateValue(const unsigned char* bytes)
{
    uint32_t bits = 0;
    for (std::size_t i = 0; i < stateValueBytes; ++i)
        bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Six values as the state's bytes.
inline void writeState(const float values[controlCount], unsigned char bytes[stateByteCount])
{
    for (int i = 0; i < controlCount; ++i) writeStateValue(values[i], bytes + stateValueBytes * i);
}

}  // namespace fenmoor
