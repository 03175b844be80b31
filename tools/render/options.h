// The command line of fenmoor-render, parsed into one plain record.
//
// Parsing checks the shape of every option and the range of every value that can be checked
// without opening a sound file; anything wrong is a UsageError (exit code 1). Which form a
// control value belongs to is settled later, when the form is known (see controls_cli.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls.h"
#include "processor.h"

namespace fenmoor::render {

// A malformed command line: the message names the option and what it takes.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Action {
    Render,       // INPUT OUTPUT, or IN... -o FOLDER
    Impulse,      // --impulse OUTPUT: the effect's impulse response as a sound file
    Report,       // --report: the measured impulse response, as text or JSON
    ListPresets,  // --list-presets
    Help,
    Version,
};

struct Options {
    Action action = Action::Render;
    std::vector<std::string> inputs;
    std::string output;        // the output file of a single render or an impulse
    std::string outputFolder;  // -o FOLDER: every input rendered into it under its own name
    unsigned jobs = 0;         // -j N; 0: one per core

    std::optional<PluginForm> form;  // --as; unset: VST, or what --plugin / --*-values imply
    std::string plugin;              // --plugin PATH; empty: the linked engine

    // --preset: stored VST values (0..1) that replace the defaults; named controls given
    // after it override single values.
    std::optional<std::array<float, controlCount>> presetValues;
    // Controls by name, in their own units (Damping step, ..., Distnce 0..1); unset: default.
    std::optional<double> named[controlCount];
    // --vst-values / --au-values: all six values as the host stores them.
    std::optional<PluginForm> valuesForm;
    float values[controlCount] = {};
    bool wetOnly = false;  // Dry/Wet forced to 1 after everything else

    std::optional<double> tailSeconds;  // unset: automatic tail
    uint32_t blockFrames = 512;
    std::string format;                    // --format name; empty: the container's default
    std::optional<double> loudnessTarget;  // --lufs: integrated loudness of the output
    std::optional<double> sampleRate;      // --rate: of an impulse or a report (default 48000)

    bool json = false;       // --json: the report as JSON
    std::string plotPrefix;  // --plot PREFIX: decay and spectrogram pictures of the report
    bool force = false;
    bool quiet = false;
};

// Parses argv[1..argc-1]. Throws UsageError.
Options parseOptions(int argc, const char* const* argv);

// Largest block and longest fixed tail the command line accepts.
constexpr uint32_t maxBlockFrames = 65536;
constexpr double maxTailSeconds = 3600.0;
// Rates an impulse or a report may be asked for, in hertz.
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 384000.0;
constexpr double defaultImpulseRate = 48000.0;
// Loudness targets --lufs accepts.
constexpr double minLoudnessTarget = -70.0;
constexpr double maxLoudnessTarget = 0.0;

// Text of --help.
const char* usageText();

}  // namespace fenmoor::render
