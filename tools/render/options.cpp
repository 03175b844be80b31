#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "controls.h"
#include "controls_cli.h"

namespace fenmoor::render {
namespace {

[[noreturn]] void fail(const std::string& message) { throw UsageError(message); }

// Parses a whole decimal number; false when the text is not one.
bool parseWhole(const std::string& text, long long& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// Parses a finite real number (decimal or hex); false when the text is not one.
bool parseReal(const std::string& text, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// Parses six comma-separated finite values, each rounded once to a 32-bit float (hex floats
// are taken bit for bit).
void parseSix(const std::string& option, const std::string& text, float out[controlCount])
{
    const std::string expected = option + " takes six finite numbers separated by commas";
    size_t start = 0;
    for (int i = 0; i < controlCount; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i == controlCount - 1;
        if (last != (comma == std::string::npos)) fail(expected + ", got '" + text + "'");
        const std::string item = text.substr(start, last ? std::string::npos : comma - start);
        if (item.empty() || std::isspace(static_cast<unsigned char>(item[0])))
            fail(expected + ", got '" + text + "'");
        char* end = nullptr;
        errno = 0;
        const float value = std::strtof(item.c_str(), &end);
        if (*end != '\0' || !std::isfinite(value))
            fail(expected + ", got '" + item + "' as value " + std::to_string(i + 1));
        out[i] = value;
        start = comma + 1;
    }
}

PluginForm parseForm(const std::string& text)
{
    if (text == "vst") return PluginForm::Vst;
    if (text == "au") return PluginForm::Au;
    fail("--as takes vst or au, got '" + text + "'");
}

double parseNamed(const NamedControl& control, const std::string& text)
{
    const std::string range = std::string("--") + control.option + " takes " +
                              (control.whole ? "a whole step " : "a number ") +
                              rangeText(control) + ", got '" + text + "'";
    if (control.whole) {
        long long step = 0;
        if (!parseWhole(text, step) || step < 0 || step > static_cast<long long>(control.max))
            fail(range);
        return static_cast<double>(step);
    }
    double value = 0.0;
    if (!parseReal(text, value) || value < control.min || value > control.max) fail(range);
    return value;
}

}  // namespace

Options parseOptions(int argc, const char* const* argv)
{
    Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasInlineValue = false;
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasInlineValue = true;
        }
        auto flag = [&]() {
            if (hasInlineValue) fail(arg + " takes no value");
        };
        auto next = [&]() -> std::string {
            if (hasInlineValue) return value;
            if (i + 1 >= argc) fail(arg + " needs a value");
            return argv[++i];
        };

        if (arg == "-h" || arg == "--help") {
            flag();
            options.action = Action::Help;
        } else if (arg == "--version") {
            flag();
            options.action = Action::Version;
        } else if (arg == "-q" || arg == "--quiet") {
            flag();
            options.quiet = true;
        } else if (arg == "-f" || arg == "--force") {
            flag();
            options.force = true;
        } else if (arg == "--as") {
            options.form = parseForm(next());
        } else if (arg == "--plugin") {
            options.plugin = next();
            if (options.plugin.empty()) fail("--plugin needs the path of a plug-in binary");
        } else if (arg == "--vst-values" || arg == "--au-values") {
            if (options.valuesForm) fail("give --vst-values or --au-values once");
            parseSix(arg, next(), options.values);
            options.valuesForm = arg == "--vst-values" ? PluginForm::Vst : PluginForm::Au;
        } else if (arg == "--tail") {
            const std::string text = next();
            double seconds = 0.0;
            if (text == "auto") {
                options.tailSeconds.reset();
            } else if (parseReal(text, seconds) && seconds >= 0.0 && seconds <= maxTailSeconds) {
                options.tailSeconds = seconds;
            } else {
                fail("--tail takes seconds 0..3600 or 'auto', got '" + text + "'");
            }
        } else if (arg == "--block") {
            const std::string text = next();
            long long frames = 0;
            if (!parseWhole(text, frames) || frames < 1 || frames > maxBlockFrames)
                fail("--block takes a frame count 1..65536, got '" + text + "'");
            options.blockFrames = static_cast<uint32_t>(frames);
        } else if (arg == "--format") {
            options.format = next();
        } else if (const NamedControl* control = findNamedControl(arg)) {
            options.named[control->index] = parseNamed(*control, next());
        } else {
            fail("unknown option '" + arg + "' (see --help)");
        }
    }

    if (options.action != Action::Render) return options;
    if (positional.size() != 2)
        fail(positional.size() < 2 ? "needs an input and an output file (see --help)"
                                   : "takes one input and one output file, got more");
    options.input = positional[0];
    options.output = positional[1];

    if (options.valuesForm) {
        for (const auto& named : options.named)
            if (named)
                fail(std::string(options.valuesForm == PluginForm::Vst ? "--vst-values"
                                                                       : "--au-values") +
                     " sets all six controls; leave out the single control options");
        if (options.form && *options.form != *options.valuesForm)
            fail(options.valuesForm == PluginForm::Vst ? "--vst-values needs --as vst"
                                                       : "--au-values needs --as au");
    }
    return options;
}

const char* usageText()
{
    return "usage: fenmoor-render [options] INPUT OUTPUT\n"
           "Renders an audio file through the Fenmoor reverb, bit-identical to the plug-ins.\n"
           "The output format follows OUTPUT's extension (wav, aiff, flac, ogg, caf, au, w64,\n"
           "rf64, ...); the sample rate is INPUT's. The reverb's tail is appended.\n"
           "\n"
           "  --as vst|au          plug-in form to reproduce (default vst: stereo engine, a\n"
           "                       mono file in and out as mono; au: one kernel per channel)\n"
           "  --damping 0..9       decay step            (defaults: vst 6, au 6)\n"
           "  --unsolid 0..4       UnSolid step          (vst 3, au 3)\n"
           "  --unreflc 0..4       UnReflc step          (vst 3, au 3)\n"
           "  --predelay 0..998    predelay prime index  (vst 538, au 3)\n"
           "  --mix 0..1           wet fraction          (0.5)\n"
           "  --distance 0..1      distance              (0)\n"
           "  --vst-values v0,..,v5  the six normalised values a VST host stores (32-bit\n"
           "                       floats, decimal or hex), instead of the options above\n"
           "  --au-values v0,..,v5   the six Audio Unit values in their own units\n"
           "  --plugin PATH        render through a plug-in binary instead of the linked\n"
           "                       engine (its form is found from its entry point)\n"
           "  --tail SECONDS|auto  silence appended for the tail (default auto: until the\n"
           "                       output stays below -100 dBFS for 100 ms, at most 30 s)\n"
           "  --block N            processing block in frames, 1..65536 (default 512)\n"
           "  --format F           sample format: pcm8, pcm16, pcm24, pcm32, float, double,\n"
           "                       ulaw, alaw (default float; flac pcm24; ogg vorbis)\n"
           "  -f, --force          replace an existing output file\n"
           "  -q, --quiet          print nothing but errors\n"
           "  -h, --help           this text\n"
           "      --version        the version\n"
           "\n"
           "Exit status: 0 success, 1 usage error, 2 file or processing error.\n";
}

}  // namespace fenmoor::render
