// The command-line walk the test hosts share: options that take a value, numbers in a range, and
// the two commands `info THING` and `render THING IN.wav OUT.wav`. Every failure prints one line
// "PROGRAM: reason" on stderr and answers false; the program then exits with 1.
#pragma once

#include <string>
#include <vector>

namespace fenmoor::host {

// Prints "PROGRAM: message" on stderr; always false, so `return fail(...)` ends a step.
struct ErrorLine {
    const char* program;
    bool operator()(const std::string& message) const;
};

// The whole text is a number.
bool parseNumber(const std::string& text, double& value);

// A parameter setting as the hosts' options take it, [FRAME:]ID=VALUE, each part a number;
// the ranges are each host's to check.
struct Setting {
    bool timed = false;  // FRAME: was given
    double frame = 0.0, id = 0.0, value = 0.0;
};
bool parseSetting(const std::string& text, Setting& setting);

struct Command {
    std::string name;    // "info" or "render"
    std::string target;  // the plug-in (binary or bundle)
    std::string input, output;
};

class CommandLine {
public:
    CommandLine(ErrorLine fail, int argc, char** argv) : fail_(fail), argc_(argc), argv_(argv) {}

    // Steps to the next argument; false after the last.
    bool next();
    const std::string& arg() const { return arg_; }

    // The argument after the current option.
    bool value(std::string& v);
    // The value after the current option as a number from `low` to `high`, else
    // "OPTION wants WHAT, not VALUE".
    bool number(double low, double high, const std::string& what, double& v);
    bool blockFrames(double& frames) { return number(1, 1048576, "1 to 1048576 frames", frames); }
    bool sampleRate(double& hz) { return number(1, 1.0e7, "a sample rate in Hz", hz); }

    // For an argument no option matched: an unknown option fails, anything else is kept as a
    // positional argument.
    bool positional();

    // After the walk: the command from the positional arguments. `thing` names the target in
    // the usage line; a render never writes over its input.
    bool command(const std::string& thing, Command& c) const;

private:
    ErrorLine fail_;
    int argc_;
    char** argv_;
    int i_ = 0;
    std::string arg_;
    std::vector<std::string> positional_;
};

}  // namespace fenmoor::host
