/*
 * Turns the command line into an Options value or throws UsageError with a message for the user.
 * parseOptions walks the arguments once, offering each option to three group parsers in turn and
 * collecting the rest as file names. Only after the walk are the files matched to the action and
 * the combinations checked, so the order of options on the line does not affect those checks.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls.h"
#include "controls_cli.h"
#include "output_file.h"
#include "presets_cli.h"

namespace fenmoor::render {
namespace {

// Being noreturn, it lets a function such as parseForm end in a failure without a return value.
[[noreturn]] void fail(const std::string& message) { throw UsageError(message); }

// Parses a whole decimal number; false when the text is not one.
bool parseWhole(const std::string& text, long long& value)
{
    // strtoll would skip leading white space, so it is refused first. A sign is accepted, which
    // leaves the range to the caller.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    // strtoll reports overflow through errno but never clears it, so an old error would look like
    // a new one.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // Text left over means it was no whole number: "12x" stops at the x, and "abc" stops at its
    // start.
    return errno == 0 && *end == '\0';
}

// Parses a finite real number (decimal or hex); false when the text is not one.
bool parseReal(const std::string& text, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod accepts "inf" and "nan" and turns overflow into infinity; the finite test refuses all
    // of these.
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
        // Each value but the last needs a comma after it, and the last must have none. "1,2,3"
        // fails at the third value, where no comma follows; a list of seven fails at the sixth,
        // where one does.
        if (last != (comma == std::string::npos)) fail(expected + ", got '" + text + "'");
        const std::string item = text.substr(start, last ? std::string::npos : comma - start);
        if (item.empty() || std::isspace(static_cast<unsigned char>(item[0])))
            fail(expected + ", got '" + text + "'");
        char* end = nullptr;
        errno = 0;
        // Read straight as a float, because going through a double could round twice and change
        // the last bit.
        const float value = std::strtof(item.c_str(), &end);
        if (*end != '\0' || !std::isfinite(value))
            fail(expected + ", got '" + item + "' as value " + std::to_string(i + 1));
        out[i] = value;
        // After the last value comma is npos and start wraps to 0, but the loop ends before
        // reading it.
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
    // Built before parsing, so that both kinds of control fail with the same message.
    const std::string range = std::string("--") + control.option + " takes " +
                              (control.whole ? "a whole step " : "a number ") + rangeText(control) +
                              ", got '" + text + "'";
    // A stepped control refuses 2.5, since parseWhole stops at the point.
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

// One option and where its value comes from: inline (--name=value) or the next argument.
class OptionReader {
public:
    // Takes the loop index by reference, so that value() can use up the next argument and the loop
    // in parseOptions then skips it.
    OptionReader(int argc, const char* const* argv, int& i) : argc_(argc), argv_(argv), i_(i)
    {
        name = argv[i];
        const size_t equals = name.find('=');
        // Only names with two dashes are split, at the first equals sign: "--plot=a=b" gives the
        // value "a=b", while "-o=x" stays whole and is reported as unknown.
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            inline_ = name.substr(equals + 1);
            name.resize(equals);
        }
    }

    void flag() const
    {
        // Refuses a value on a plain switch, such as "--quiet=1".
        if (inline_) fail(name + " takes no value");
    }

    // Call it once per option, because without an inline value each call uses up another argument.
    // The result can be empty, as with "--plot=", so callers that need text must test for it.
    std::string value()
    {
        if (inline_) return *inline_;
        if (i_ + 1 >= argc_) fail(name + " needs a value");
        // Taken even when it starts with a dash, so that "--lufs -16" reads a negative number.
        return argv_[++i_];
    }

    std::string name;

private:
    int argc_;
    const char* const* argv_;
    int& i_;
    std::optional<std::string> inline_;
};

double parseBoundedReal(const std::string& option, const std::string& text, double min, double max,
                        const char* unit)
{
    double value = 0.0;
    // Both bounds are allowed values.
    if (!parseReal(text, value) || value < min || value > max) {
        char range[64];
        std::snprintf(range, sizeof range, "%g..%g", min, max);
        fail(option + " takes " + unit + " " + range + ", got '" + text + "'");
    }
    return value;
}

// Options that take no value. False when `option` is none of them.
bool parseFlag(const OptionReader& option, Options& options)
{
    const std::string& arg = option.name;
    // Each switch either sets a bool through target or picks an action; if both stay unset, the
    // option belongs to another group.
    bool* target = nullptr;
    if (arg == "-q" || arg == "--quiet") target = &options.quiet;
    if (arg == "-f" || arg == "--force") target = &options.force;
    if (arg == "--wet-only") target = &options.wetOnly;
    if (arg == "--json") target = &options.json;
    std::optional<Action> action;
    if (arg == "-h" || arg == "--help") action = Action::Help;
    if (arg == "--version") action = Action::Version;
    if (arg == "--list-presets") action = Action::ListPresets;
    if (arg == "--impulse") action = Action::Impulse;
    if (arg == "--report") action = Action::Report;
    if (!target && !action) return false;
    // Checked before anything is changed.
    option.flag();
    if (target) *target = true;
    // Help and version win over whatever else the line asks for.
    if (action && options.action != Action::Help && options.action != Action::Version)
        options.action = *action;
    return true;
}

// The controls: by name, all six at once, or a preset. False when `option` is none of them.
bool parseControlOption(OptionReader& option, Options& options)
{
    const std::string& arg = option.name;
    if (arg == "--vst-values" || arg == "--au-values") {
        // One test covers both options, since they fill the same array and the form says how to
        // read it.
        if (options.valuesForm) fail("give --vst-values or --au-values once");
        parseSix(arg, option.value(), options.values);
        options.valuesForm = arg == "--vst-values" ? PluginForm::Vst : PluginForm::Au;
    } else if (arg == "--preset") {
        applyPreset(option.value(), options);
    } else if (const NamedControl* control = findNamedControl(arg)) {
        // A control named twice keeps the later value.
        options.named[control->index] = parseNamed(*control, option.value());
    } else {
        return false;
    }
    return true;
}

// How the render runs and what it writes. False when `option` is none of them.
bool parseRenderOption(OptionReader& option, Options& options)
{
    const std::string& arg = option.name;
    if (arg == "--as") {
        options.form = parseForm(option.value());
    } else if (arg == "--plugin") {
        options.plugin = option.value();
        if (options.plugin.empty()) fail("--plugin needs the path of a plug-in binary");
    } else if (arg == "-o" || arg == "--output-folder") {
        options.outputFolder = option.value();
        // An empty folder elsewhere means a single render, so an empty name must fail here or it
        // would silently choose that mode.
        if (options.outputFolder.empty()) fail(arg + " needs the path of a folder");
    } else if (arg == "-j" || arg == "--jobs") {
        const std::string text = option.value();
        long long jobs = 0;
        // Each job can have an output open, so the limit is the number of outputs that may be open
        // at once.
        if (!parseWhole(text, jobs) || jobs < 1 || jobs > maxOpenOutputs)
            fail(arg + " takes a job count 1.." + std::to_string(maxOpenOutputs) + ", got '" +
                 text + "'");
        options.jobs = static_cast<unsigned>(jobs);
    } else if (arg == "--tail") {
        const std::string text = option.value();
        double seconds = 0.0;
        if (text == "auto") {
            // No value stands for automatic, so a later "--tail auto" undoes an earlier number.
            options.tailSeconds.reset();
        } else if (parseReal(text, seconds) && seconds >= 0.0 && seconds <= maxTailSeconds) {
            options.tailSeconds = seconds;
        } else {
            fail("--tail takes seconds 0..3600 or 'auto', got '" + text + "'");
        }
    } else if (arg == "--block") {
        const std::string text = option.value();
        long long frames = 0;
        // The range is tested on the wide type, before the cast could cut a large number down to a
        // valid one.
        if (!parseWhole(text, frames) || frames < 1 || frames > maxBlockFrames)
            fail("--block takes a frame count 1..65536, got '" + text + "'");
        options.blockFrames = static_cast<uint32_t>(frames);
    } else if (arg == "--format") {
        // Kept as text; it is not checked at this point.
        options.format = option.value();
    } else if (arg == "--lufs") {
        options.loudnessTarget = parseBoundedReal(arg, option.value(), minLoudnessTarget,
                                                  maxLoudnessTarget, "a loudness in LUFS");
    } else if (arg == "--rate") {
        options.sampleRate =
            parseBoundedReal(arg, option.value(), minSampleRate, maxSampleRate, "hertz");
    } else if (arg == "--plot") {
        options.plotPrefix = option.value();
        // An empty prefix means no plots, so it cannot be accepted as a value.
        if (options.plotPrefix.empty()) fail("--plot needs a file name prefix");
    } else {
        return false;
    }
    return true;
}

// The file names left after the options, checked against what the action takes.
void takeFiles(std::vector<std::string> positional, Options& options)
{
    switch (options.action) {
    case Action::Render:
        // With a folder, every file name is an input: "a.wav b.wav -o out" renders two files.
        // Without one, the same two names are an input and its output.
        if (!options.outputFolder.empty()) {
            if (positional.empty()) fail("-o needs at least one input file (see --help)");
            options.inputs = std::move(positional);
            return;
        }
        if (positional.size() != 2)
            fail(positional.size() < 2
                     ? "needs an input and an output file (see --help)"
                     : "takes one input and one output file, got more (-o FOLDER renders many)");
        options.inputs = {positional[0]};
        options.output = positional[1];
        return;
    case Action::Impulse:
        if (positional.size() != 1 || !options.outputFolder.empty())
            fail("--impulse takes one output file and no input");
        options.output = positional[0];
        return;
    case Action::Report:
    case Action::ListPresets:
        if (!positional.empty() || !options.outputFolder.empty())
            fail(std::string(options.action == Action::Report ? "--report" : "--list-presets") +
                 " takes no file (the report renders its own impulse)");
        return;
    case Action::Help:
    // parseOptions returns before calling this for help and version; the cases complete the
    // switch.
    case Action::Version: return;
    }
}

// Combinations no single option can see.
void checkCombination(const Options& options)
{
    // A full list leaves nothing for single controls or a preset to set, so they are refused
    // together. A preset with single controls is allowed, and the single ones win in
    // resolveControls.
    if (options.valuesForm) {
        for (const auto& named : options.named)
            if (named)
                fail(std::string(options.valuesForm == PluginForm::Vst ? "--vst-values"
                                                                       : "--au-values") +
                     " sets all six controls; leave out the single control options");
        if (options.presetValues) fail("--preset and --vst-values / --au-values both set all six");
        // Leaving out --as is fine; only a form that disagrees with the list fails.
        if (options.form && *options.form != *options.valuesForm)
            fail(options.valuesForm == PluginForm::Vst ? "--vst-values needs --as vst"
                                                       : "--au-values needs --as au");
    }
    // Without this, resolveControls would silently replace the mix given with 1.
    if (options.wetOnly && options.named[kDryWet]) fail("--wet-only and --mix contradict");
    // Tested after the walk, so "--json --report" and "--report --json" are both accepted.
    if ((options.json || !options.plotPrefix.empty()) && options.action != Action::Report)
        fail("--json and --plot belong to --report");
    const bool ofImpulse = options.action == Action::Impulse || options.action == Action::Report;
    if (options.sampleRate && !ofImpulse)
        fail("--rate belongs to --impulse and --report (a render keeps its input's rate)");
    if (options.loudnessTarget && options.action != Action::Render)
        fail("--lufs belongs to renders of files");
}

}  // namespace

Options parseOptions(int argc, const char* const* argv)
{
    Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument or a single "-" counts as a file name, not an option.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // From here on a name such as "-x.wav" is taken as a file.
            optionsEnded = true;
            continue;
        }
        OptionReader option(argc, argv, i);
        // A parser that does not know the option returns false without using up a value, so the
        // next one can still read it.
        if (!parseFlag(option, options) && !parseControlOption(option, options) &&
            !parseRenderOption(option, options))
            fail("unknown option '" + option.name + "' (see --help)");
    }

    // Help and version need no files and skip the combination checks, but a malformed or unknown
    // option has already failed above.
    if (options.action == Action::Help || options.action == Action::Version) return options;
    takeFiles(std::move(positional), options);
    checkCombination(options);
    return options;
}

}  // namespace fenmoor::render
