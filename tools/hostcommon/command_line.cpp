/*
 * Walks argv with one index that next() and value() both move, so a value taken by an option does
 * not come up again as an argument. Arguments kept by positional() pile up until command() reads
 * them after the walk. CommandLine reports its failures through ErrorLine and hands the false
 * straight back.
 */
#include "command_line.h"

#include <cstdlib>
#include <iostream>

namespace fenmoor::host {

bool ErrorLine::operator()(const std::string& message) const
{
    std::cerr << program << ": " << message << std::endl;
    return false;
}

bool parseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // For 12x the scan stops at the x, so the text is refused. Empty text needs its own test,
    // because there the scan stops at the terminator as well.
    return !text.empty() && end && *end == '\0';
}

bool parseSetting(const std::string& text, Setting& setting)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    const size_t colon = text.find(':');
    // Without a colon find() gives npos, which is larger than eq, so the setting is untimed. In
    // 480:3=0.5 the colon is at 3 and the equals sign at 5, so the id starts at 4.
    setting.timed = colon < eq;
    const size_t idStart = setting.timed ? colon + 1 : 0;
    if (setting.timed && !parseNumber(text.substr(0, colon), setting.frame)) return false;
    if (!setting.timed) setting.frame = 0.0;
    return parseNumber(text.substr(idStart, eq - idStart), setting.id) &&
           parseNumber(text.substr(eq + 1), setting.value);
}

bool CommandLine::next()
{
    // Incrementing first skips argv[0], the program name.
    if (++i_ >= argc_) return false;
    arg_ = argv_[i_];
    return true;
}

bool CommandLine::value(std::string& v)
{
    if (i_ + 1 >= argc_) return fail_("missing value after " + arg_);
    // Taken even if it starts with a dash, so negative numbers work as values.
    v = argv_[++i_];
    return true;
}

bool CommandLine::number(double low, double high, const std::string& what, double& v)
{
    std::string text;
    if (!value(text)) return false;
    if (!parseNumber(text, v) || !(v >= low && v <= high))  // NaN too
        return fail_(arg_ + " wants " + what + ", not " + text);
    return true;
}

bool CommandLine::positional()
{
    if (!arg_.empty() && arg_[0] == '-') return fail_("unknown option " + arg_);
    positional_.push_back(arg_);
    return true;
}

bool CommandLine::command(const std::string& thing, Command& c) const
{
    const std::string program = fail_.program;
    if (positional_.empty()) return fail_("usage: " + program + " info|render " + thing + " ...");
    c.name = positional_[0];
    if (c.name == "info" && positional_.size() == 2) {
        c.target = positional_[1];
        return true;
    }
    if (c.name == "render" && positional_.size() == 4) {
        c.target = positional_[1];
        c.input = positional_[2];
        c.output = positional_[3];
        if (c.input == c.output) return fail_("the output would overwrite the input " + c.input);
        return true;
    }
    return fail_("usage: " + program + " info " + thing + " | render " + thing +
                 " IN.wav OUT.wav [options]");
}

}  // namespace fenmoor::host
