/*
 * Picks the libsndfile format code for an output path and an optional encoding name. The extension
 * selects a container from one table; the encoding comes from the container itself, from a
 * preference list, or from the name looked up in a second table. libsndfile is asked about each
 * candidate together with the channel count and rate, and the first accepted one wins. The result
 * also records whether samples beyond full scale are clipped, which the renderer uses in its
 * reports.
 */
#include "sound_format.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace fenmoor::render {
namespace {

// Extensions are stored in lower case without the dot, the form extensionOf returns; an entry
// written otherwise would not match.
struct Container {
    const char* extension;
    int format;       // container, or container | fixed encoding
    bool fixedCodec;  // the extension also names the encoding (ogg, opus, mp3)
};

// The lookup runs through the whole table without stopping, so if an extension were listed twice
// the later entry would win.
constexpr Container containers[] = {
    {"wav", SF_FORMAT_WAV, false},
    {"wave", SF_FORMAT_WAV, false},
    {"aiff", SF_FORMAT_AIFF, false},
    {"aif", SF_FORMAT_AIFF, false},
    {"aifc", SF_FORMAT_AIFF, false},
    {"au", SF_FORMAT_AU, false},
    {"snd", SF_FORMAT_AU, false},
    {"caf", SF_FORMAT_CAF, false},
    {"flac", SF_FORMAT_FLAC, false},
    {"w64", SF_FORMAT_W64, false},
    {"rf64", SF_FORMAT_RF64, false},
    {"paf", SF_FORMAT_PAF, false},
    {"svx", SF_FORMAT_SVX, false},
    {"iff", SF_FORMAT_SVX, false},
    {"nist", SF_FORMAT_NIST, false},
    {"sph", SF_FORMAT_NIST, false},
    {"voc", SF_FORMAT_VOC, false},
    {"sf", SF_FORMAT_IRCAM, false},
    {"ircam", SF_FORMAT_IRCAM, false},
    {"mat", SF_FORMAT_MAT5, false},
    {"pvf", SF_FORMAT_PVF, false},
    {"xi", SF_FORMAT_XI, false},
    {"htk", SF_FORMAT_HTK, false},
    {"sds", SF_FORMAT_SDS, false},
    {"avr", SF_FORMAT_AVR, false},
    {"wve", SF_FORMAT_WVE, false},
    {"mpc", SF_FORMAT_MPC2K, false},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, true},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true},
};

// An initializer_list does not own its values. They live as long as the static table below, so
// entries belong there and not in a temporary.
struct Encoding {
    const char* name;
    std::initializer_list<int> subtypes;  // first one the container takes wins
};

const Encoding encodings[] = {
    {"pcm8", {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8}},
    {"pcm16", {SF_FORMAT_PCM_16}},
    {"pcm24", {SF_FORMAT_PCM_24}},
    {"pcm32", {SF_FORMAT_PCM_32}},
    {"float", {SF_FORMAT_FLOAT}},
    {"double", {SF_FORMAT_DOUBLE}},
    {"ulaw", {SF_FORMAT_ULAW}},
    {"alaw", {SF_FORMAT_ALAW}},
};

// Default preference: float first, then the widest integer the container stores.
constexpr int defaultSubtypes[] = {SF_FORMAT_FLOAT,  SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                                   SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_DPCM_16,
                                   SF_FORMAT_DPCM_8};

// Judges the combination, not just the encoding, so a format fine for stereo may be refused for
// more channels or another rate. No file is touched.
bool accepted(int format, int channels, int sampleRate)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check(&info) != 0;
}

bool isClipped(int format)
{
    // Masking down to the encoding gives the same answer for plain and extensible WAV. Encodings
    // not listed here, the companded and DPCM ones included, count as clipping.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return false;
    default: return true;
    }
}

// Integer samples of more than 16 bits in a WAV file get the extensible header that players
// expect for them (float samples keep their own format tag; OutputFile completes its header).
int withExpectedHeader(int format, int channels, int sampleRate)
{
    if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) return format;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: {
        // Swaps the container bits and leaves the encoding and byte order as they were. If
        // libsndfile refuses the result, the plain WAV format is kept. Calling this on an already
        // extensible format changes nothing.
        const int extensible = (format & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_WAVEX;
        return accepted(extensible, channels, sampleRate) ? extensible : format;
    }
    default: return format;
    }
}

std::string extensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "mix.v2/take" has no extension, while
    // "out/take.WAV" gives "wav". A name ending in a dot gives an empty string as well.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes outside ASCII can have as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

// On failure chosen may already hold a rejected or zero format, so callers must not use it unless
// the result is true.
bool chooseOutputFormat(const std::string& path, const std::string& formatName, int channels,
                        int sampleRate, OutputFormat& chosen, std::string& error)
{
    const std::string extension = extensionOf(path);
    const Container* container = nullptr;
    for (const Container& candidate : containers)
        if (extension == candidate.extension) container = &candidate;
    if (!container) {
        error = extension.empty()
                    ? "output '" + path + "' needs an extension naming its format (wav, flac, ...)"
                    : "unknown output format '." + extension +
                          "' (wav, aiff, flac, ogg, caf, "
                          "au, w64, rf64, ...)";
        return false;
    }
#ifdef _WIN32
    // The Windows build's libsndfile has no codec libraries.
    const int type = container->format & SF_FORMAT_TYPEMASK;
    if (type == SF_FORMAT_FLAC || type == SF_FORMAT_OGG || type == SF_FORMAT_MPEG) {
        error = "this Windows build writes no ." + extension +
                " files (no FLAC, Ogg, Opus or MP3): use wav, aiff, caf, w64, rf64, au, ...";
        return false;
    }
#endif
    const std::string where = " at " + std::to_string(sampleRate) + " Hz with " +
                              std::to_string(channels) + " channel(s)";

    if (formatName.empty()) {
        // The table entry is already a complete format, so there is one candidate and no
        // preference list to walk.
        if (container->fixedCodec) {
            chosen.format = container->format;
            if (!accepted(chosen.format, channels, sampleRate)) {
                error = "cannot write ." + extension + where;
                return false;
            }
        } else {
            chosen.format = 0;
            // Stops at the first fit: .wav takes float, .flac has no float and gets 24-bit, and
            // .xi gets down to 16-bit DPCM. The 0 set above marks that nothing fitted.
            for (int subtype : defaultSubtypes) {
                if (accepted(container->format | subtype, channels, sampleRate)) {
                    chosen.format = container->format | subtype;
                    break;
                }
            }
            if (chosen.format == 0) {
                error = "cannot write ." + extension + where;
                return false;
            }
        }
        chosen.format = withExpectedHeader(chosen.format, channels, sampleRate);
        chosen.clipped = isClipped(chosen.format);
        return true;
    }

    const Encoding* encoding = nullptr;
    for (const Encoding& candidate : encodings)
        if (formatName == candidate.name) encoding = &candidate;
    if (!encoding) {
        error = "--format takes pcm8, pcm16, pcm24, pcm32, float, double, ulaw or alaw, got '" +
                formatName + "'";
        return false;
    }
    // An extension that names its own codec accepts no --format, so a request such as float for
    // .ogg drops straight to the error below.
    if (!container->fixedCodec) {
        for (int subtype : encoding->subtypes) {
            const int format = (container->format & SF_FORMAT_TYPEMASK) | subtype;
            if (accepted(format, channels, sampleRate)) {
                chosen.format = withExpectedHeader(format, channels, sampleRate);
                chosen.clipped = isClipped(format);
                return true;
            }
        }
    }
    // The rate and channel count are added when the encoding would work for mono at 48000 Hz,
    // since then the shape of the input is to blame. pcm16 in .flac with 12 channels gets them;
    // float in .flac fails for mono too and does not.
    error = "--format " + formatName + " is not available for ." + extension + " files" +
            (!container->fixedCodec &&
                     accepted(container->format | *encoding->subtypes.begin(), 1, 48000)
                 ? where
                 : "");
    return false;
}

}  // namespace fenmoor::render
