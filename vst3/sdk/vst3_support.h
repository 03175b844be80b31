// Helpers both sides of the interface use: 16-bit texts, whole reads and writes on a host's
// byte stream, and the VST 2 preset-file wrapper a host may hand to a replacing plug-in.
#pragma once

#include <cstddef>

#include "vst3_base.h"

namespace vst3 {

// Copies an ASCII text into `units` 16-bit units, cut to units - 1 and always terminated.
// Nothing is written when `units` is 0.
void copyText(char16* out, std::size_t units, const char* text);
// The reverse for ASCII texts: a unit above 0x7F becomes '?'; stops at the NUL or `units`.
void narrowText(char* out, std::size_t size, const char16* text, std::size_t units);

// Reads up to `size` bytes from the current position, asking again after a short read until
// the stream has no more; returns the bytes read (0 for a null stream or a failing read).
std::size_t readAll(IBStream* stream, void* buffer, std::size_t size);
// Writes all `size` bytes at the current position; false if the stream takes fewer.
bool writeAll(IBStream* stream, const void* buffer, std::size_t size);

// The values of a VST 2 preset-file stream (a bank or a program, with or without the host's
// leading bypass header), as the VST 2 plug-in saved them.
struct Vst2Preset {
    bool isChunk = false;                 // the plug-in's opaque chunk, else parameter values
    const unsigned char* data = nullptr;  // chunk bytes, or big-endian floats
    std::size_t size = 0;                 // chunk bytes, or 4 x the number of values
    uint32 pluginId = 0;                  // the VST 2 unique identifier in the header
};

// True for bytes that start like such a stream ('VstW' or 'CcnK').
bool looksLikeVst2Preset(const unsigned char* bytes, std::size_t size);
// Finds the current program's values or the chunk within `bytes`; false for anything
// malformed or truncated (never reads outside the bytes).
bool parseVst2Preset(const unsigned char* bytes, std::size_t size, Vst2Preset& preset);

}  // namespace vst3
