/*
 * Turns class identifiers into hex text, converts between 8-bit and 16-bit strings, moves blocks
 * through a host stream, and finds the saved state inside a VST 2 preset file. Preset parsing
 * starts at parseVst2Preset, which steps over an optional leading header and goes by the kind
 * field to parseBank or parseProgram; a bank of separate programs ends in parseProgram too.
 * Nothing is copied: the result points into the caller's bytes, which must outlive it.
 */
#include "vst3_support.h"

#include <limits>

namespace vst3 {

uint32 Uid::word(int w) const
{
    uint32 v = 0;
    for (int b = 0; b < 4; ++b) v = (v << 8) | bytes[4 * w + b];
#if defined(_WIN32)
    // Windows keeps the first eight bytes in GUID layout, a little-endian 32-bit field and two
    // little-endian 16-bit ones, so plain big-endian reading would scramble them. Bytes 33 22 11
    // 00 give 0x00112233 and 55 44 77 66 give 0x44556677; words 2 and 3 keep the big-endian value.
    if (w == 0)
        v = uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 |
            uint32(bytes[3]) << 24;
    if (w == 1)
        v = (uint32(bytes[4]) | uint32(bytes[5]) << 8) << 16 | uint32(bytes[6]) |
            uint32(bytes[7]) << 8;
#endif
    return v;
}

void Uid::format(char text[33]) const
{
    static const char digits[] = "0123456789ABCDEF";
    for (int w = 0; w < 4; ++w) {
        const uint32 v = word(w);
        // The top nibble comes first: d = 0 shifts by 28, d = 7 by 0.
        for (int d = 0; d < 8; ++d) text[8 * w + d] = digits[(v >> (28 - 4 * d)) & 0xF];
    }
    text[32] = '\0';
}

void copyText(char16* out, std::size_t units, const char* text)
{
    if (!out || units == 0) return;
    std::size_t i = 0;
    // A null text leaves i at 0, so the result is an empty string. Going through unsigned char
    // stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    if (text)
        for (; i + 1 < units && text[i]; ++i)
            out[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

void narrowText(char* out, std::size_t size, const char16* text, std::size_t units)
{
    if (!out || size == 0) return;
    std::size_t i = 0;
    // The `units` limit is tested before text[i] is read, so a source field filled to the end
    // without a NUL is not overrun.
    if (text)
        for (; i + 1 < size && i < units && text[i]; ++i)
            out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    out[i] = '\0';
}

std::size_t readAll(IBStream* stream, void* buffer, std::size_t size)
{
    if (!stream || !buffer) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t left = size - done;
        // The stream counts in int32, so larger requests are split into several reads.
        const int32 ask = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32>(left);
        int32 got = 0;
        // Zero bytes ends the loop, which would otherwise spin forever. A count above the request
        // is refused because it would push `done` past `size` and make `left` wrap around.
        if (stream->read(bytes + done, ask, &got) != kResultOk || got <= 0 || got > ask) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool writeAll(IBStream* stream, const void* buffer, std::size_t size)
{
    // One call must take the whole block, so a size that does not fit int32 is refused rather than
    // split.
    if (!stream || !buffer || size > 0x7FFFFFFF) return false;
    int32 written = 0;
    const tresult r = stream->write(const_cast<void*>(buffer), static_cast<int32>(size), &written);
    return r == kResultOk && written == static_cast<int32>(size);
}

namespace {

constexpr uint32 fourCc(char a, char b, char c, char d)
{
    // The uint8 casts keep a negative char from smearing ones over the higher bytes.
    return uint32(uint8(a)) << 24 | uint32(uint8(b)) << 16 | uint32(uint8(c)) << 8 | uint8(d);
}

// Big-endian 32-bit reads inside [0, size).
struct Reader {
    const unsigned char* bytes;
    std::size_t size;
    // Subtracting after the first test avoids the overflow that at + count could have with a huge
    // length from the file. at() checks nothing itself, so call this first.
    bool has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
    uint32 at(std::size_t pos) const
    {
        return uint32(bytes[pos]) << 24 | uint32(bytes[pos + 1]) << 16 |
               uint32(bytes[pos + 2]) << 8 | bytes[pos + 3];
    }
};

constexpr std::size_t programHeader = 56;  // 'CcnK' ... program name
constexpr std::size_t bankHeader = 156;    // 'CcnK' ... reserved bytes

bool parseProgram(const Reader& r, std::size_t start, Vst2Preset& preset)
{
    if (!r.has(start, programHeader) || r.at(start) != fourCc('C', 'c', 'n', 'K')) return false;
    const uint32 kind = r.at(start + 8);
    // Set before the remaining checks, so a false return can leave `preset` partly changed.
    preset.pluginId = r.at(start + 16);
    if (kind == fourCc('F', 'x', 'C', 'k')) {
        const uint32 count = r.at(start + 24);
        // The values follow the header directly: a count of 3 needs 12 bytes from start + 56. The
        // cap on count also rejects values whose product could wrap in a 32-bit size_t.
        if (!r.has(start + programHeader, std::size_t(count) * 4) || count > (1u << 24))
            return false;
        preset.isChunk = false;
        preset.data = r.bytes + start + programHeader;
        preset.size = std::size_t(count) * 4;
        return true;
    }
    if (kind == fourCc('F', 'P', 'C', 'h')) {
        if (!r.has(start + programHeader, 4)) return false;
        // A big-endian length sits between header and chunk, so the data begins at start + 60. An
        // empty chunk counts as malformed.
        const uint32 chunk = r.at(start + programHeader);
        if (chunk == 0 || !r.has(start + programHeader + 4, chunk)) return false;
        preset.isChunk = true;
        preset.data = r.bytes + start + programHeader + 4;
        preset.size = chunk;
        return true;
    }
    return false;
}

bool parseBank(const Reader& r, std::size_t start, Vst2Preset& preset)
{
    if (!r.has(start, bankHeader) || r.at(start) != fourCc('C', 'c', 'n', 'K')) return false;
    const uint32 kind = r.at(start + 8);
    const uint32 version = r.at(start + 12);
    preset.pluginId = r.at(start + 16);
    if (kind == fourCc('F', 'B', 'C', 'h')) {
        if (!r.has(start + bankHeader, 4)) return false;
        const uint32 chunk = r.at(start + bankHeader);
        if (chunk == 0 || !r.has(start + bankHeader + 4, chunk)) return false;
        preset.isChunk = true;
        preset.data = r.bytes + start + bankHeader + 4;
        preset.size = chunk;
        return true;
    }
    if (kind != fourCc('F', 'x', 'B', 'k')) return false;
    const uint32 programs = r.at(start + 24);
    const uint32 current = version >= 1 ? r.at(start + 28) : 0;
    // `current` is a zero-based index, so it must stay below the program count.
    if (programs < 1 || current >= programs) return false;
    // Programs follow one another, each with its own size field; a version 0 bank has no
    // current program and no reserved bytes before them.
    std::size_t at = start + (version >= 1 ? bankHeader : 28);
    for (uint32 p = 0; p < current; ++p) {
        if (!r.has(at, 8)) return false;
        // The size field leaves out the first eight bytes, the magic and itself: a stored 60 means
        // the next program starts 68 bytes on.
        const std::size_t bytes = std::size_t(r.at(at + 4)) + 8;
        if (!r.has(at, bytes)) return false;
        at += bytes;
    }
    // parseProgram overwrites pluginId with the program's own; the bank's identifier is the one to
    // report.
    const uint32 uid = preset.pluginId;
    if (!parseProgram(r, at, preset)) return false;
    preset.pluginId = uid;
    return true;
}

}  // namespace

bool looksLikeVst2Preset(const unsigned char* bytes, std::size_t size)
{
    if (!bytes || size < 4) return false;
    const Reader r{bytes, size};
    // Only the magic is checked here, so parseVst2Preset can still refuse the same bytes.
    return r.at(0) == fourCc('V', 's', 't', 'W') || r.at(0) == fourCc('C', 'c', 'n', 'K');
}

bool parseVst2Preset(const unsigned char* bytes, std::size_t size, Vst2Preset& preset)
{
    if (!bytes) return false;
    const Reader r{bytes, size};
    std::size_t start = 0;
    if (r.has(0, 4) && r.at(0) == fourCc('V', 's', 't', 'W')) {
        if (!r.has(0, 8)) return false;
        const uint32 rest = r.at(4);
        if (!r.has(8, rest)) return false;
        // `rest` counts the header bytes after the first eight: with rest = 8 the preset itself
        // starts at 16.
        start = 8 + std::size_t(rest);
    }
    if (!r.has(start, 12)) return false;
    const uint32 kind = r.at(start + 8);
    if (kind == fourCc('F', 'x', 'B', 'k') || kind == fourCc('F', 'B', 'C', 'h'))
        return parseBank(r, start, preset);
    // Unknown kinds also end up here and are turned down by parseProgram.
    return parseProgram(r, start, preset);
}

}  // namespace vst3
