// The command line of fenmoor-render, parsed into one plain record.
//
// Parsing checks the shape of every option and the range of every value that can be checked
// without opening a file; anything wrong is a UsageError (exit code 1). Which form a control
// value belongs to is settled later, when the form is known (see controls_cli.h).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "processor.h"

namespace fenmoor::render {

// A malformed command line: the message names the option and what it takes.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Action { Render, Help, Version };

struct Options {
    Action action = Action::Render;
    std::string input;
    std::string output;

    std::optional<PluginForm> form;  // --as; unset: VST, or what --plugin / --*-values imply
    std::string plugin;              // --plugin PATH; empty: the linked engine

    // Controls by name, in their own units (Damping step, ..., Distnce 0..1); unset: default.
    std::optional<double> named[controlCount];
    // --vst-values / --au-values: all six values as the host stores them.
    std::optional<PluginForm> valuesForm;
    float values[controlCount] = {};

    std::optional<double> tailSeconds;  // unset: automatic tail
    uint32_t blockFrames = 512;
    std::string format;  // --format name; empty: the container's default
    bool force = false;
    bool quiet = false;
};

// Parses argv[1..argc-1]. Throws UsageError.
Options parseOptions(int argc, const char* const* argv);

// Largest block and longest fixed tail the command line accepts.
constexpr uint32_t maxBlockFrames = 65536;
constexpr double maxTailSeconds = 3600.0;

// Text of --help.
const char* usageText();

}  // namespace fenmoor::render
