#include "vst_text.h"

#include <cmath>
#include <cstring>

namespace {

constexpr VstInt32 hugeInteger = 100000000;  // int2string's first value shown as "Huge!"
constexpr double largestFloatText = 99999999.0;
constexpr double smallestFloatText = -9999999.0;
constexpr size_t floatTextLength = 8;  // float2string fills this many characters, sign included

}  // namespace

char* vst_strncpy(char* text, const char* source, VstInt32 maxLen)
{
    if (!text || maxLen < 0) return text;
    if (!source) source = "";
    VstInt32 i = 0;
    for (; i < maxLen && source[i] != '\0'; ++i) text[i] = source[i];
    for (; i < maxLen; ++i) text[i] = '\0';
    text[maxLen] = '\0';
    return text;
}

void int2string(VstInt32 value, char* text, VstInt32 maxLen)
{
    if (value >= hugeInteger) {
        vst_strncpy(text, "Huge!", maxLen);
        return;
    }
    if (value <= -hugeInteger) {
        vst_strncpy(text, "-Huge!", maxLen);
        return;
    }
    char digits[16];
    int n = 0;
    uint32_t magnitude = value < 0 ? static_cast<uint32_t>(-value) : static_cast<uint32_t>(value);
    char reversed[12];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) digits[n++] = '-';
    while (count > 0) digits[n++] = reversed[--count];
    digits[n] = '\0';
    vst_strncpy(text, digits, maxLen);
}

void float2string(float value, char* text, VstInt32 maxLen)
{
    if (std::isnan(value)) {
        vst_strncpy(text, "NaN", maxLen);
        return;
    }
    double v = value;  // exact
    if (v > largestFloatText) {
        vst_strncpy(text, "Huge!", maxLen);
        return;
    }
    if (v < smallestFloatText) {
        vst_strncpy(text, "-Huge!", maxLen);
        return;
    }
    char out[32];
    size_t n = 0;
    if (v < 0.0) {
        out[n++] = '-';
        v = -v;
    }
    const auto whole = static_cast<uint32_t>(v);
    v -= static_cast<double>(whole);  // exact: the fraction of a float
    char reversed[12];
    int count = 0;
    uint32_t w = whole;
    do {
        reversed[count++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w > 0);
    while (count > 0) out[n++] = reversed[--count];
    out[n++] = '.';
    // A float's fraction has at most 24 significant bits, so the few multiplications by ten
    // needed here stay exact in double and each digit is a true truncation.
    while (n < floatTextLength) {
        v *= 10.0;
        const int digit = static_cast<int>(v);
        out[n++] = static_cast<char>('0' + digit);
        v -= digit;
    }
    out[n] = '\0';
    vst_strncpy(text, out, maxLen);
}
