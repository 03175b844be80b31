/*
 * Reads the tables of render cases, generates each case's input and block sequence, and renders
 * cases through the linked engine down to a 64-bit digest. A table line becomes a Case; blocksOf
 * and inputSample turn that into blocks and samples, which the two render functions feed to stereo
 * or per-channel engines. The seed generators keep their state in file-level variables, so a
 * render resets them before it seeds its engines. Parsing is strict about structure because the
 * block loop relies on it.
 */
#include "golden.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "block_settings.h"
#include "engine.h"

namespace fenmoor::golden {

namespace {

// A separator at the very end adds no part and an empty text gives none, but an empty part in the
// middle is kept: "64,,32" gives three parts, and parseCount then throws on the second.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

// strtof also reads the hex floats that formatValue can write. The whole text has to be consumed,
// so "0.5x" throws instead of passing as 0.5.
float parseFloat(const std::string& text)
{
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') throw std::runtime_error("bad number '" + text + "'");
    return v;
}

uint32_t parseCount(const std::string& text)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') throw std::runtime_error("bad count '" + text + "'");
    return static_cast<uint32_t>(v);
}

// Fields are split at white space, so none of them can contain a space. Errors thrown here carry
// no position; loadCases adds the path and line number.
Case parseCase(const std::string& line)
{
    std::istringstream in(line);
    std::string form, entry, rate, channels, frames, blocks, controls, digest;
    Case c;
    if (!(in >> c.name >> form >> entry >> rate >> channels >> c.input >> frames >> blocks >>
          controls >> digest))
        throw std::runtime_error("expected 10 fields");
    if (form != "vst" && form != "au") throw std::runtime_error("form must be vst or au");
    c.form = form == "vst" ? Form::Vst : Form::Au;
    if (entry != "f32" && entry != "f64") throw std::runtime_error("entry must be f32 or f64");
    c.entry = entry == "f32" ? Entry::Single : Entry::Double;
    c.sampleRate = std::strtod(rate.c_str(), nullptr);
    c.channels = static_cast<int>(parseCount(channels));
    c.frames = parseCount(frames);
    for (const std::string& b : split(blocks, ',')) c.blockSizes.push_back(parseCount(b));
    // "0:a,b,c,d,e,f/4:g,h,i,j,k,l" gives two steps, one in effect from block 0 and one from block
    // 4.
    for (const std::string& item : split(controls, '/')) {
        const auto colon = item.find(':');
        if (colon == std::string::npos) throw std::runtime_error("control item without block");
        ControlStep step;
        step.block = parseCount(item.substr(0, colon));
        const auto values = split(item.substr(colon + 1), ',');
        if (values.size() != 6) throw std::runtime_error("control item needs six values");
        for (int i = 0; i < 6; ++i) step.values[i] = parseFloat(values[i]);
        c.controls.push_back(step);
    }
    c.digest = std::strtoull(digest.c_str(), nullptr, 16);
    // blocksOf depends on these checks: it takes an index modulo the number of block sizes and
    // starts from the first control item without comparing its block number.
    if (c.blockSizes.empty() || c.controls.empty() || c.controls[0].block != 0 || c.channels < 1 ||
        (c.form == Form::Vst && c.channels != 2))
        throw std::runtime_error("inconsistent case");
    // A list of zero sizes would never advance the start frame, and the loop in blocksOf would not
    // end.
    for (uint32_t b : c.blockSizes)
        if (b == 0) throw std::runtime_error("block size 0");
    return c;
}

std::string formatValue(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    if (parseFloat(text) != v) std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
    return text;
}

uint32_t noiseWord(uint32_t channel, uint32_t frame)
{
    // A fixed integer hash: the same noise on every platform.
    uint32_t h = frame * 0x9E3779B1u + channel * 0x85EBCA77u + 0x27D4EB2Fu;
    // Multiplication carries changes only towards the high bits; the shifts bring them back down
    // so that the low bits vary too.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

uint32_t referenceState = 1;
uint64_t macosState = 1;

}  // namespace

std::vector<Case> loadCases(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<Case> cases;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so that the number in an error is
        // the line's position in the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        try {
            cases.push_back(parseCase(line));
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return cases;
}

// Writes the fields in the order parseCase reads them. The digest is the one stored in the case,
// so a caller that wants a newly rendered digest in the line has to set it first.
std::string formatCase(const Case& c)
{
    std::ostringstream out;
    out << c.name << ' ' << (c.form == Form::Vst ? "vst" : "au") << ' '
        << (c.entry == Entry::Single ? "f32" : "f64") << ' '
        << formatValue(static_cast<float>(c.sampleRate)) << ' ' << c.channels << ' ' << c.input
        << ' ' << c.frames << ' ';
    for (size_t i = 0; i < c.blockSizes.size(); ++i) out << (i ? "," : "") << c.blockSizes[i];
    out << ' ';
    for (size_t i = 0; i < c.controls.size(); ++i) {
        out << (i ? "/" : "") << c.controls[i].block << ':';
        for (int v = 0; v < 6; ++v) out << (v ? "," : "") << formatValue(c.controls[i].values[v]);
    }
    out << ' ' << formatDigest(c.digest);
    return out.str();
}

float inputSample(const Case& c, int channel, uint32_t frame)
{
    // Dropping 8 bits leaves 24, which a float holds exactly. A word of 0x80000000 becomes
    // 8388608, then 0.5 after scaling, and so a sample of 0.
    const auto noise = [&] {
        // Uniform in [-0.25, 0.25): about -12 dBFS at its peaks.
        return (static_cast<float>(noiseWord(static_cast<uint32_t>(channel), frame) >> 8) *
                    (1.0f / 16777216.0f) -
                0.5f) *
               0.5f;
    };
    if (c.input == "impulse") return frame == static_cast<uint32_t>(channel) ? 1.0f : 0.0f;
    if (c.input == "noise") return noise();
    // At 48000 Hz the noise covers frames 0 to 479. Frames count from the start of the case, so
    // block splits do not move the end.
    if (c.input == "burst")
        return frame < static_cast<uint32_t>(c.sampleRate / 100.0) ? noise() : 0.0f;
    return 0.0f;
}

// Sizes 64,128 over 300 frames give blocks of 64, 128, 64 and 44. Each block's controls pointer
// refers into the case, so the case must outlive the blocks and its control list must stay
// unchanged.
std::vector<Block> blocksOf(const Case& c)
{
    std::vector<Block> blocks;
    uint32_t start = 0;
    // Moves on once the next item's block number is reached. An item is considered only after the
    // one before it, so items belong in rising block order; if two name the same block, the later
    // one wins.
    size_t step = 0;
    for (uint32_t index = 0; start < c.frames; ++index) {
        while (step + 1 < c.controls.size() && c.controls[step + 1].block <= index) ++step;
        const uint32_t size = c.blockSizes[index % c.blockSizes.size()];
        // Comparing with the frames left, rather than adding size to start, cannot overflow.
        const uint32_t frames = size < c.frames - start ? size : c.frames - start;
        blocks.push_back({start, frames, c.controls[step].values});
        start += frames;
    }
    return blocks;
}

void resetReferenceDraw() { referenceState = 1; }

// The state wraps modulo 2^32. From state 1 the new state is 2745024, whose bits from 16 up give
// 41 as the first draw.
int referenceDraw()
{
    referenceState = referenceState * 214013u + 2531011u;
    return static_cast<int>((referenceState >> 16) & 0x7FFFu);
}

void seedMacosRand(unsigned seed) { macosState = seed; }

int macosRandDraw()
{
    // Schrage: 2^31 - 1 = 127773 * 16807 + 2836, so no product leaves 64-bit range.
    if (macosState == 0) macosState = 123459876;
    const int64_t hi = static_cast<int64_t>(macosState / 127773);
    const int64_t lo = static_cast<int64_t>(macosState % 127773);
    // State 1 gives hi 0, lo 1 and a draw of 16807. State 127773 gives hi 1, lo 0 and x = -2836;
    // adding 2^31 - 1 makes it 2147480811, which equals 127773 * 16807.
    int64_t x = 16807 * lo - 2836 * hi;
    if (x < 0) x += 0x7FFFFFFF;
    macosState = static_cast<uint64_t>(x);
    return static_cast<int>(macosState % 0x80000000u);  // RAND_MAX is 2^31 - 1
}

std::vector<std::pair<std::string, uint64_t>> loadMacosDigests(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::pair<std::string, uint64_t>> digests;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, digest, extra;
        // The attempt to read a third field has to fail, so a line with anything after the digest
        // is refused.
        const bool read = static_cast<bool>(fields >> name >> digest) && !(fields >> extra);
        if (!read || digest.size() != 16 ||
            digest.find_first_not_of("0123456789abcdef") != std::string::npos)
            throw std::runtime_error(path + ":" + std::to_string(number) +
                                     ": expected name and digest");
        digests.emplace_back(name, std::strtoull(digest.c_str(), nullptr, 16));
    }
    return digests;
}

uint64_t macosDigest(const Case& c)
{
    // Loaded on the first call and kept for the rest of the program.
    static const auto table = loadMacosDigests();
    for (const auto& [name, digest] : table)
        if (name == c.name) return digest;
    throw std::runtime_error("no macOS digest for " + c.name);
}

// Bytes are taken from the lowest up by shifting, so the digest does not depend on the machine's
// byte order: 1.0, bits 0x3F800000, feeds 00, 00, 80, 3F. Working on bits also tells 0.0 from
// -0.0.
void Digest::add(float sample)
{
    uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        value ^= (bits >> (8 * i)) & 0xFFu;
        value *= 1099511628211ull;
    }
}

// Padded with zeros to 16 lowercase digits, the form loadMacosDigests demands.
std::string formatDigest(uint64_t digest)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

namespace {

template <class Sample>
uint64_t renderVst(const Case& c, FusedPath path)
{
    auto engine = std::make_unique<StereoEngine>();
    engine->setFusedPath(path);
    // The generator has to be rewound before the engine draws its seeds, or the result would
    // depend on earlier renders.
    resetReferenceDraw();
    engine->reset(referenceDraw);
    const VstEntryPrecision entry =
        c.entry == Entry::Single ? VstEntryPrecision::Single : VstEntryPrecision::Double;
    Digest digest;
    std::vector<Sample> in[2], out[2];
    for (const Block& b : blocksOf(c)) {
        for (int ch = 0; ch < 2; ++ch) {
            in[ch].resize(b.frames);
            out[ch].assign(b.frames, Sample(0));
            for (uint32_t i = 0; i < b.frames; ++i)
                in[ch][i] = static_cast<Sample>(inputSample(c, ch, b.start + i));
        }
        const Sample* ins[2] = {in[0].data(), in[1].data()};
        Sample* outs[2] = {out[0].data(), out[1].data()};
        // Settings are recomputed for each block from the controls in effect, while the engine
        // carries its state from block to block.
        const BlockSettings s = vstBlockSettings(b.controls, static_cast<float>(c.sampleRate),
                                                 nativeCycleStepPrecision, entry);
        engine->process(s, ins, outs, b.frames);
        // Going frame by frame gives the same sample order however the case is split into blocks.
        // Double output is narrowed to float first, so both entries are digested as 32-bit
        // samples.
        for (uint32_t i = 0; i < b.frames; ++i)
            for (int ch = 0; ch < 2; ++ch) digest.add(static_cast<float>(out[ch][i]));
    }
    return digest.value;
}

uint64_t renderAu(const Case& c, Seeds seeds)
{
    std::vector<std::unique_ptr<MonoEngine>> kernels;
    resetReferenceDraw();
    seedMacosRand(1);
    // The kernels share one running sequence: channel 1 draws where channel 0 stopped, so the
    // order of creation affects the digest.
    for (int ch = 0; ch < c.channels; ++ch) {
        kernels.push_back(std::make_unique<MonoEngine>());
        kernels.back()->reset(seeds == Seeds::Macos ? macosRandDraw : referenceDraw);
    }
    Digest digest;
    std::vector<std::vector<float>> buffers(static_cast<size_t>(c.channels));
    for (const Block& b : blocksOf(c)) {
        const BlockSettings s = auBlockSettings(b.controls, c.sampleRate);
        for (int ch = 0; ch < c.channels; ++ch) {
            std::vector<float>& buf = buffers[static_cast<size_t>(ch)];
            buf.resize(b.frames);
            for (uint32_t i = 0; i < b.frames; ++i) buf[i] = inputSample(c, ch, b.start + i);
            const float* src = buf.data();
            float* dst = buf.data();  // in place, as the unit renders by default
            // The engine takes arrays of channel pointers; with one channel, the address of a
            // single pointer serves as the array.
            kernels[static_cast<size_t>(ch)]->process(s, &src, &dst, b.frames);
        }
        for (uint32_t i = 0; i < b.frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch) digest.add(buffers[static_cast<size_t>(ch)][i]);
    }
    return digest.value;
}

}  // namespace

// The path has no effect on au cases, nor the seeds on vst cases.
uint64_t renderWithEngine(const Case& c, FusedPath path, Seeds seeds)
{
    if (c.form == Form::Au) return renderAu(c, seeds);
    return c.entry == Entry::Single ? renderVst<float>(c, path) : renderVst<double>(c, path);
}

}  // namespace fenmoor::golden
