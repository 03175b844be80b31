// fenmoor-claphost: a command-line CLAP host.
//
//   fenmoor-claphost info PLUGIN [SETUP...]
//   fenmoor-claphost render PLUGIN IN.wav OUT.wav [SETUP...] [--at FRAME:ID=VALUE]...
//                   [--block N] [--samples f32|f64]
//   SETUP: --state FILE (bytes to load), --set ID=VALUE (the host value, before processing),
//          --save-state FILE (the plug-in's state after set-up)
//
// Prints one line on stderr and exits with 1 on any error.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "host_actions.h"

namespace {

using namespace fenmoor::claphost;

struct Options {
    std::string command, plugin, input, output, stateIn, stateOut;
    std::vector<ParamChange> settings;
    RenderOptions render;
};

bool fail(const std::string& message)
{
    std::cerr << "fenmoor-claphost: " << message << std::endl;
    return false;
}

bool parseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

// ID=VALUE, with FRAME: before it when `frame` is wanted.
bool parseChange(const std::string& text, bool withFrame, ParamChange& change)
{
    std::string rest = text;
    double number = 0.0;
    if (withFrame) {
        const size_t colon = rest.find(':');
        if (colon == std::string::npos || !parseNumber(rest.substr(0, colon), number) ||
            number < 0 || number > 4294967295.0)
            return false;
        change.frame = static_cast<uint32_t>(number);
        rest = rest.substr(colon + 1);
    }
    const size_t eq = rest.find('=');
    if (eq == std::string::npos || !parseNumber(rest.substr(0, eq), number) || number < 0 ||
        number > 4294967295.0 || !parseNumber(rest.substr(eq + 1), change.value))
        return false;
    change.id = static_cast<clap_id>(number);
    return true;
}

bool parse(int argc, char** argv, Options& o)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) return fail("missing value after " + arg);
            v = argv[++i];
            return true;
        };
        std::string v;
        double number = 0.0;
        ParamChange change;
        if (arg == "--set" || arg == "--at") {
            if (!next(v)) return false;
            const bool at = arg == "--at";
            if (!parseChange(v, at, change))
                return fail(arg + " wants " + (at ? "FRAME:" : "") + "ID=VALUE, not " + v);
            (at ? o.render.changes : o.settings).push_back(change);
        } else if (arg == "--state") {
            if (!next(o.stateIn)) return false;
        } else if (arg == "--save-state") {
            if (!next(o.stateOut)) return false;
        } else if (arg == "--samples") {
            if (!next(v)) return false;
            if (v != "f32" && v != "f64") return fail("--samples is f32 or f64, not " + v);
            o.render.doubleSamples = v == "f64";
        } else if (arg == "--block") {
            if (!next(v)) return false;
            if (!parseNumber(v, number) || number < 1 || number > 1048576)
                return fail("--block wants 1 to 1048576 frames, not " + v);
            o.render.blockFrames = static_cast<uint32_t>(number);
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    const char* usage =
        "usage: fenmoor-claphost info PLUGIN | render PLUGIN IN.wav OUT.wav [options]";
    if (positional.empty()) return fail(usage);
    o.command = positional[0];
    if (o.command == "info" && positional.size() == 2) {
        o.plugin = positional[1];
        return true;
    }
    if (o.command == "render" && positional.size() == 4) {
        o.plugin = positional[1];
        o.input = positional[2];
        o.output = positional[3];
        if (o.input == o.output) return fail("the output would overwrite the input");
        return true;
    }
    return fail(usage);
}

bool setUp(ClapInstance& instance, const Options& o)
{
    if (!o.stateIn.empty()) {
        std::ifstream file(o.stateIn, std::ios::binary);
        if (!file) return fail("cannot open " + o.stateIn);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                               std::istreambuf_iterator<char>());
        if (!instance.loadState(bytes))
            return fail("the plug-in refused the state in " + o.stateIn);
    }
    EventList events;
    for (const ParamChange& s : o.settings) {
        double current;
        if (!instance.value(s.id, current)) return fail("no parameter " + std::to_string(s.id));
        events.add(s);
    }
    instance.flush(events);
    if (!o.stateOut.empty()) {
        std::vector<unsigned char> bytes;
        if (!instance.saveState(bytes)) return fail("the plug-in saved no state");
        std::ofstream file(o.stateOut, std::ios::binary);
        if (!file.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size())))
            return fail("cannot write " + o.stateOut);
    }
    return true;
}

bool run(const Options& o)
{
    std::string error;
    fenmoor::host::Sound input;
    if (o.command == "render" && !fenmoor::host::readWav(o.input, input, error)) return fail(error);
    std::unique_ptr<ClapLibrary> library = ClapLibrary::open(o.plugin, error);
    if (!library) return fail(error);
    std::unique_ptr<ClapInstance> instance = ClapInstance::create(*library, error);
    if (!instance) return fail(error);
    if (!setUp(*instance, o)) return false;
    if (o.command == "info") {
        printAnswers(*library, *instance, std::cout);
        return true;
    }
    fenmoor::host::Sound output;
    if (!renderSound(*instance, input, o.render, output, error)) return fail(error);
    instance.reset();
    return fenmoor::host::writeWav(o.output, output, error) || fail(error);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) return 1;
    try {
        return run(options) ? 0 : 1;
    } catch (const std::exception& e) {
        fail(e.what());
        return 1;
    }
}
