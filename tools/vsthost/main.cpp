// fenmoor-vsthost: a command-line VST 2.4 host.
//
//   fenmoor-vsthost info PLUGIN [SETUP...]
//   fenmoor-vsthost render PLUGIN IN.wav OUT.wav [SETUP...] [--entry f32|f64] [--block N]
//                   [--rate HZ]
//   SETUP: --set INDEX=VALUE (normalised), --chunk FILE (bytes for setChunk),
//          --save-chunk FILE (the effect's chunk after set-up)
//
// Prints one line on stderr and exits with 1 on any error.
#include <iostream>
#include <vector>

#include "byte_file.h"
#include "command_line.h"
#include "host_actions.h"
#include "vst_library.h"

namespace {

using namespace fenmoor::vsthost;

// What parse collects from the command line, for setUp and run to read. Settings keep the order
// they were typed and are applied in that order, so with --set 0=0.2 --set 0=0.7 control 0 ends at
// 0.7. An empty chunk name means that step is skipped.
struct Options {
    fenmoor::host::Command command;
    std::string chunkIn, chunkOut;
    std::vector<std::pair<int, float>> settings;
    RenderOptions render;
};

const fenmoor::host::ErrorLine fail{"fenmoor-vsthost"};

bool parse(int argc, char** argv, Options& o)
{
    fenmoor::host::CommandLine cli(fail, argc, argv);
    while (cli.next()) {
        const std::string& arg = cli.arg();
        std::string v;
        double number = 0.0;
        if (arg == "--set") {
            if (!cli.value(v)) return false;
            // Any index the type holds: the plug-in's refusal of a bad one is what is tested.
            fenmoor::host::Setting s;
            // The open bounds leave just what the cast below can hold once the fraction is cut:
            // 2147483647.5 would pass and become 2147483647, while 2147483648 is refused. Written
            // as a negated range, the test refuses a NaN too.
            if (!fenmoor::host::parseSetting(v, s) || s.timed ||
                !(s.id > -2147483649.0 && s.id < 2147483648.0))
                return fail("--set wants INDEX=VALUE, not " + v);
            o.settings.emplace_back(static_cast<int>(s.id), static_cast<float>(s.value));
        } else if (arg == "--chunk") {
            if (!cli.value(o.chunkIn)) return false;
        } else if (arg == "--save-chunk") {
            if (!cli.value(o.chunkOut)) return false;
        } else if (arg == "--entry") {
            if (!cli.value(v)) return false;
            if (v != "f32" && v != "f64") return fail("--entry is f32 or f64, not " + v);
            o.render.entry = v == "f64" ? EntryPoint::Double : EntryPoint::Single;
        } else if (arg == "--block") {
            if (!cli.blockFrames(number)) return false;
            o.render.blockFrames = static_cast<VstInt32>(number);
        } else if (arg == "--rate") {
            if (!cli.sampleRate(number)) return false;
            o.render.sampleRate = number;
        } else if (!cli.positional()) {
            return false;
        }
    }
    return cli.command("PLUGIN", o.command);
}

// Order matters: the chunk goes in first so that a --set overrides the value it carried, and the
// chunk is saved last so that the file reflects both.
bool setUp(VstPlugin& plugin, const Options& o)
{
    std::string error;
    if (!o.chunkIn.empty()) {
        std::vector<unsigned char> bytes;
        if (!fenmoor::host::readBytes(o.chunkIn, bytes, error)) return fail(error);
        plugin.setChunk(bytes, false);
    }
    for (const auto& s : o.settings) {
        // With six parameters, 0 to 5 pass and -1 or 6 ends the run; the chunk and any earlier
        // settings have been applied by then.
        if (s.first < 0 || s.first >= plugin.effect()->numParams)
            return fail("no parameter " + std::to_string(s.first));
        plugin.setParameter(s.first, s.second);
    }
    if (!o.chunkOut.empty()) {
        if (!fenmoor::host::writeBytes(o.chunkOut, plugin.getChunk(false), error))
            return fail(error);
    }
    return true;
}

bool run(const Options& o)
{
    std::string error;
    Sound input;
    // Read before the library is loaded, so an unreadable input ends the run before any plug-in
    // code executes.
    if (o.command.name == "render" && !readWav(o.command.input, input, error)) return fail(error);
    // Declared before the plugin so that it is destroyed after it on every return: closing the
    // effect still calls code inside the library.
    auto library = openVstLibrary(o.command.target, error);
    if (!library) return fail(error);
    std::unique_ptr<VstPlugin> plugin = VstPlugin::create(*library, HostConfig{}, error);
    if (!plugin) return fail(error);
    plugin->open();
    if (!setUp(*plugin, o)) return false;
    // Reached after set-up, so the listing shows the values left by --chunk and --set.
    if (o.command.name == "info") {
        printAnswers(*plugin, std::cout);
        return true;
    }
    Sound output;
    if (!renderSound(*plugin, input, o.render, output, error)) return fail(error);
    // Closes the effect while its library is still loaded, and before the output file is written;
    // output is the host's own and outlives it.
    plugin.reset();
    return writeWav(o.command.output, output, error) || fail(error);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) return 1;
    // An exception leaving run has already closed the effect and then released the library by
    // unwinding; it ends in exit code 1 like a reported error.
    try {
        return run(options) ? 0 : 1;
    } catch (const std::exception& e) {
        fail(e.what());
        return 1;
    }
}
