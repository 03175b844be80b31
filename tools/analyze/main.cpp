// fenmoor-analyze: the measured report of an impulse response stored in a sound file.
#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "plot.h"
#include "report.h"

namespace {

const char* const usage =
    "Usage: fenmoor-analyze [--json] [--plot PREFIX] FILE\n"
    "Measures the impulse response in FILE: onset, EDT and T30 broadband and per octave band\n"
    "(125 Hz to 8 kHz), peak, DC and tail lengths. The whole file is taken as the response.\n"
    "A direct sound followed by a gap is recognised: EDT is then given from the onset (the\n"
    "direct sound included) and of the reverberant tail alone, T30 of the tail. A band with\n"
    "too little decay above its noise floor gets no figure but a note.\n"
    "fenmoor-render --report also gives the wet-to-dry ratio of the effect's own response.\n"
    "  --json          the report as JSON\n"
    "  --plot PREFIX   also draw PREFIX-decay and PREFIX-spectrogram (.png and .svg)\n"
    "Exit status: 0 success, 1 usage error, 2 file error.\n";

// Returns the code it is given, so a caller can print the message and leave with one return
// statement.
int refuse(int code, const std::string& message)
{
    std::fprintf(stderr, "fenmoor-analyze: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    bool json = false;
    std::string plot, file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--json") {
            json = true;
        } else if (arg == "--plot") {
            // An empty prefix is refused too, because an empty plot string means "no plots"
            // further down.
            if (i + 1 >= argc || !*argv[i + 1]) return refuse(1, "--plot needs a file name prefix");
            // Stepping over the prefix keeps it from being parsed again; whatever follows --plot
            // is taken, even if it starts with a dash.
            plot = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return refuse(1, "unknown option '" + arg + "' (see --help)");
        } else if (!file.empty()) {
            return refuse(1, "takes one file");
        } else {
            file = arg;
        }
    }
    if (file.empty()) return refuse(1, "needs the file of an impulse response (see --help)");

    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    // There is no handle after a failed open, and libsndfile reports that error through a null
    // one.
    if (!sound) return refuse(2, "cannot read '" + file + "': " + sf_strerror(nullptr));
    fenmoor::analyze::Response response;
    response.sampleRate = info.samplerate;
    response.channels = info.channels;
    // Samples are interleaved, so the buffer holds frames times channels, while sf_readf_float
    // counts whole frames.
    response.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(sound, response.samples.data(), info.frames);
    sf_close(sound);
    // After a short read the rest of the buffer would still be zeros and be measured as silence.
    if (got != info.frames) return refuse(2, "cannot read '" + file + "' to its end");

    fenmoor::analyze::Report report = fenmoor::analyze::measure(response, response);
    // Only the last path component goes into the report: "out/hall.wav" becomes "hall.wav".
    const size_t slash = file.find_last_of('/');
    report.settings = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string error;
    // Plots come before the printed report, so when they fail standard output stays empty and the
    // status is 2.
    if (!plot.empty() && !fenmoor::analyze::writePlots(report, response, plot, error))
        return refuse(2, error);
    std::fputs((json ? reportJson(report) : reportText(report)).c_str(), stdout);
    return 0;
}
