// Parameters and the chunk: the six controls as the host sets, reads, shows and saves them.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fenmoor.h"
#include "vst_text.h"

namespace {

using fenmoor::controlCount;

bool isControl(VstInt32 index) { return index >= 0 && index < controlCount; }

// Whole steps shown for the stepped controls: the value widened to double, times this, cut
// toward zero. 0 marks the two controls shown as decimal numbers.
constexpr double displaySteps[controlCount] = {9.99, 4.99, 4.99, 998.0, 0.0, 0.0};

// Cuts a display product toward zero into a 32-bit integer; a product beyond that range holds
// at its end and a NaN shows as 0, where a plain conversion would be undefined.
VstInt32 wholeStep(double product)
{
    if (std::isnan(product)) return 0;
    if (product >= 2147483647.0) return INT32_MAX;
    if (product <= -2147483648.0) return INT32_MIN;
    return static_cast<VstInt32>(product);
}

void writeLittleEndian(float value, unsigned char* bytes)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float readLittleEndian(const unsigned char* bytes)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void Fenmoor::setParameter(VstInt32 index, float value)
{
    if (isControl(index)) controls[index].store(value, std::memory_order_relaxed);
}

float Fenmoor::getParameter(VstInt32 index)
{
    return isControl(index) ? controls[index].load(std::memory_order_relaxed) : 0.0f;
}

void Fenmoor::getParameterName(VstInt32 index, char* text)
{
    if (isControl(index)) vst_strncpy(text, fenmoor::controlSpecs[index].name, kVstMaxParamStrLen);
}

void Fenmoor::getParameterLabel(VstInt32 index, char* text)
{
    if (isControl(index)) vst_strncpy(text, "", kVstMaxParamStrLen);
}

void Fenmoor::getParameterDisplay(VstInt32 index, char* text)
{
    if (!isControl(index)) return;
    const float value = controls[index].load(std::memory_order_relaxed);
    if (displaySteps[index] > 0.0)
        int2string(wholeStep(static_cast<double>(value) * displaySteps[index]), text,
                   kVstMaxParamStrLen);
    else
        float2string(value, text, kVstMaxParamStrLen);
}

VstInt32 Fenmoor::getChunk(void** data, bool)
{
    if (!data) return 0;
    for (int i = 0; i < controlCount; ++i)
        writeLittleEndian(controls[i].load(std::memory_order_relaxed), chunk + 4 * i);
    *data = chunk;
    return chunkBytes;
}

VstInt32 Fenmoor::setChunk(void* data, VstInt32 byteSize, bool)
{
    if (!data || byteSize <= 0) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const int values = byteSize >= chunkBytes ? controlCount : byteSize / 4;
    for (int i = 0; i < values; ++i) {
        float value = readLittleEndian(bytes + 4 * i);
        // A NaN passes unchanged, as it would through setParameter; the block setup gives it
        // the control's default.
        if (value < 0.0f) value = 0.0f;
        if (value > 1.0f) value = 1.0f;
        controls[i].store(value, std::memory_order_relaxed);
    }
    return 0;
}
