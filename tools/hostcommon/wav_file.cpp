/*
 * Converts between WAV files and a Sound, which keeps one float vector per channel. Reading takes
 * the whole file into memory, walks its chunks for the format and the samples, and checks and
 * decodes only after the walk, so the two chunks may come in either order. Writing builds the
 * complete file in memory, header first, and stores it in one go.
 */
#include "wav_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fenmoor::host {

namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

// Takes at most 4 bytes; a fifth would shift by 32, which is undefined for a 32-bit value.
uint32_t le(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void putLe(std::vector<unsigned char>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

float decodeSample(const unsigned char* p, uint16_t format, int bytes)
{
    if (format == formatFloat) {
        // Reads 4 bytes whatever the width argument says; readWav() lets float through only at 32
        // bits.
        const uint32_t bits = le(p, 4);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    const int shift = 32 - 8 * bytes;  // sign-extend from the top
    // With the sample moved to the top, its sign bit lands in bit 31 and every width shares one
    // scale. The 16-bit value 0x4000 becomes 0x40000000, which gives 0.5, and 0x8000 gives -1.
    const auto value = static_cast<int32_t>(le(p, bytes) << shift);
    return static_cast<float>(static_cast<double>(value) / 2147483648.0);
}

}  // namespace

bool readWav(const std::string& path, Sound& sound, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
        std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
        error = path + " is no WAV file";
        return false;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    for (size_t at = 12; at + 8 <= data.size();) {
        const unsigned char* chunk = data.data() + at;
        const size_t size = le(chunk + 4, 4);
        const size_t available = data.size() - (at + 8);
        // A chunk that claims more bytes than the file still holds is cut to what is there, so a
        // truncated recording can still be read and no access goes past the end.
        const size_t body = size < available ? size : available;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && body >= 16) {
            format = static_cast<uint16_t>(le(chunk + 8, 2));
            channels = static_cast<uint16_t>(le(chunk + 10, 2));
            rate = le(chunk + 12, 4);
            bits = static_cast<uint16_t>(le(chunk + 22, 2));
            // An extensible header keeps the real format code in the first two bytes of its
            // sub-format field, at offset 24 of the chunk body, hence the 26 bytes required.
            if (format == formatExtensible && body >= 26)
                format = static_cast<uint16_t>(le(chunk + 32, 2));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            sampleBytes = body;
        }
        // Chunks are padded to an even length: a body of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + body + (body & 1);
    }
    const bool pcm = format == formatPcm && (bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == formatFloat && bits == 32;
    // Besides refusing other formats, this keeps the frame count below from dividing by zero
    // channels.
    if (!samples || channels == 0 || rate == 0 || !(pcm || flt)) {
        error = path + ": only 16, 24 or 32-bit integer and 32-bit float WAV files are read";
        return false;
    }
    const int bytes = bits / 8;
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame,
    // give 2 frames.
    const size_t frames = sampleBytes / (static_cast<size_t>(bytes) * channels);
    sound.sampleRate = rate;
    sound.channels.assign(channels, std::vector<float>(frames));
    // Samples are interleaved by frame: in 16-bit stereo, frame 2 of channel 1 starts at byte (2 *
    // 2 + 1) * 2 = 10.
    for (size_t f = 0; f < frames; ++f)
        for (uint16_t c = 0; c < channels; ++c)
            sound.channels[c][f] =
                decodeSample(samples + (f * channels + c) * bytes, format, bytes);
    return true;
}

bool writeWav(const std::string& path, const Sound& sound, std::string& error)
{
    const auto channels = static_cast<uint32_t>(sound.channels.size());
    // The count comes from the first channel, so every other channel must hold at least as many
    // frames.
    const auto frames = static_cast<uint32_t>(sound.frames());
    const uint32_t dataBytes = frames * channels * 4;
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string("RIFF")) out.push_back(static_cast<unsigned char>(c));
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk header make 36.
    putLe(out, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<unsigned char>(c));
    putLe(out, 16, 4);
    putLe(out, formatFloat, 2);
    putLe(out, channels, 2);
    // The header holds a whole number of Hz, so a fractional rate loses its fraction.
    putLe(out, static_cast<uint32_t>(sound.sampleRate), 4);
    putLe(out, static_cast<uint32_t>(sound.sampleRate) * channels * 4, 4);
    putLe(out, channels * 4, 2);
    putLe(out, 32, 2);
    for (char c : std::string("data")) out.push_back(static_cast<unsigned char>(c));
    putLe(out, dataBytes, 4);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            uint32_t bits;
            std::memcpy(&bits, &sound.channels[c][f], sizeof bits);
            putLe(out, bits, 4);
        }
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(out.data()),
                    static_cast<std::streamsize>(out.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace fenmoor::host
