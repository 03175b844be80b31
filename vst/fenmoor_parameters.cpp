// Parameters and the chunk: the six controls as the host sets, reads, shows and saves them.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fenmoor.h"
#include "vst_text.h"

namespace {

using fenmoor::controlCount;

bool isControl(VstInt32 index) { return index >= 0 && index < controlCount; }

// Cuts a display product toward zero into a 32-bit integer; a product beyond that range holds
// at its end and a NaN shows as 0, where a plain conversion would be undefined.
VstInt32 wholeStep(double product)
{
    if (std::isnan(product)) return 0;
    if (product >= 2147483647.0) return INT32_MAX;
    if (product <= -2147483648.0) return INT32_MIN;
    return static_cast<VstInt32>(product);
}

}  // namespace

void Fenmoor::setParameter(VstInt32 index, float value) { effect.setValue(index, value); }

float Fenmoor::getParameter(VstInt32 index) { return effect.value(index); }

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
    // A stepped control shows its whole step: the value widened to double times the step
    // scale, cut toward zero; the two continuous ones show the value as a decimal number.
    const float value = effect.value(index);
    const double scale = fenmoor::controlSpecs[index].vstScale;
    if (fenmoor::controlSpecs[index].steps > 0)
        int2string(wholeStep(static_cast<double>(value) * scale), text, kVstMaxParamStrLen);
    else
        float2string(value, text, kVstMaxParamStrLen);
}

VstInt32 Fenmoor::getChunk(void** data, bool)
{
    if (!data) return 0;
    effect.saveState(chunk);
    *data = chunk;
    return chunkBytes;
}

VstInt32 Fenmoor::setChunk(void* data, VstInt32 byteSize, bool)
{
    if (byteSize > 0) effect.loadState(data, static_cast<std::size_t>(byteSize));
    return 0;
}
