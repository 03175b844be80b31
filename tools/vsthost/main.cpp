// fenmoor-vsthost: a command-line VST 2.4 host.
//
//   fenmoor-vsthost info PLUGIN [SETUP...]
//   fenmoor-vsthost render PLUGIN IN.wav OUT.wav [SETUP...] [--entry f32|f64] [--block N]
//                   [--rate HZ]
//   SETUP: --set INDEX=VALUE (normalised), --chunk FILE (bytes for setChunk),
//          --save-chunk FILE (the effect's chunk after set-up)
//
// Prints one line on stderr and exits with 1 on any error.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "host_actions.h"
#include "vst_library.h"

namespace {

using namespace fenmoor::vsthost;

struct Options {
    std::string command, plugin, input, output, chunkIn, chunkOut;
    std::vector<std::pair<int, float>> settings;
    RenderOptions render;
};

bool fail(const std::string& message)
{
    std::cerr << "fenmoor-vsthost: " << message << std::endl;
    return false;
}

bool parseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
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
        if (arg == "--set") {
            if (!next(v)) return false;
            const size_t eq = v.find('=');
            double index = 0.0;
            if (eq == std::string::npos || !parseNumber(v.substr(0, eq), index) ||
                !parseNumber(v.substr(eq + 1), number))
                return fail("--set wants INDEX=VALUE, not " + v);
            o.settings.emplace_back(static_cast<int>(index), static_cast<float>(number));
        } else if (arg == "--chunk") {
            if (!next(o.chunkIn)) return false;
        } else if (arg == "--save-chunk") {
            if (!next(o.chunkOut)) return false;
        } else if (arg == "--entry") {
            if (!next(v)) return false;
            if (v != "f32" && v != "f64") return fail("--entry is f32 or f64, not " + v);
            o.render.entry = v == "f64" ? EntryPoint::Double : EntryPoint::Single;
        } else if (arg == "--block") {
            if (!next(v)) return false;
            if (!parseNumber(v, number) || number < 1 || number > 1048576)
                return fail("--block wants 1 to 1048576 frames, not " + v);
            o.render.blockFrames = static_cast<VstInt32>(number);
        } else if (arg == "--rate") {
            if (!next(v)) return false;
            if (!parseNumber(v, number) || number < 1 || number > 1.0e7)
                return fail("--rate wants a sample rate in Hz, not " + v);
            o.render.sampleRate = number;
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) return fail("usage: fenmoor-vsthost info|render PLUGIN ...");
    o.command = positional[0];
    if (o.command == "info" && positional.size() == 2) {
        o.plugin = positional[1];
        return true;
    }
    if (o.command == "render" && positional.size() == 4) {
        o.plugin = positional[1];
        o.input = positional[2];
        o.output = positional[3];
        return true;
    }
    return fail("usage: fenmoor-vsthost info PLUGIN | render PLUGIN IN.wav OUT.wav [options]");
}

bool setUp(VstPlugin& plugin, const Options& o)
{
    if (!o.chunkIn.empty()) {
        std::ifstream file(o.chunkIn, std::ios::binary);
        if (!file) return fail("cannot open " + o.chunkIn);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                               std::istreambuf_iterator<char>());
        plugin.setChunk(bytes, false);
    }
    for (const auto& s : o.settings) {
        if (s.first < 0 || s.first >= plugin.effect()->numParams)
            return fail("no parameter " + std::to_string(s.first));
        plugin.setParameter(s.first, s.second);
    }
    if (!o.chunkOut.empty()) {
        const std::vector<unsigned char> bytes = plugin.getChunk(false);
        std::ofstream file(o.chunkOut, std::ios::binary);
        if (!file.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size())))
            return fail("cannot write " + o.chunkOut);
    }
    return true;
}

bool run(const Options& o)
{
    std::string error;
    Sound input;
    if (o.command == "render" && !readWav(o.input, input, error)) return fail(error);
    auto library = openVstLibrary(o.plugin, error);
    if (!library) return fail(error);
    std::unique_ptr<VstPlugin> plugin = VstPlugin::create(*library, HostConfig{}, error);
    if (!plugin) return fail(error);
    plugin->open();
    if (!setUp(*plugin, o)) return false;
    if (o.command == "info") {
        printAnswers(*plugin, std::cout);
        return true;
    }
    Sound output;
    if (!renderSound(*plugin, input, o.render, output, error)) return fail(error);
    plugin.reset();
    return writeWav(o.output, output, error) || fail(error);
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
