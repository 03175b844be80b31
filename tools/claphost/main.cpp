// fenmoor-claphost: a command-line CLAP host.
//
//   fenmoor-claphost info PLUGIN [SETUP...]
//   fenmoor-claphost render PLUGIN IN.wav OUT.wav [SETUP...] [--at FRAME:ID=VALUE]...
//                   [--block N] [--samples f32|f64]
//   SETUP: --state FILE (bytes to load), --set ID=VALUE (the host value, before processing),
//          --save-state FILE (the plug-in's state after set-up)
//
// Prints one line on stderr and exits with 1 on any error.
#include <iostream>

#include "byte_file.h"
#include "command_line.h"
#include "host_actions.h"

namespace {

using namespace fenmoor::claphost;

// The two change lists differ in when they act: settings are flushed before processing, while
// render.changes travel as events during the render. An empty path means that its option was not
// given.
struct Options {
    fenmoor::host::Command command;
    std::string stateIn, stateOut;
    std::vector<ParamChange> settings;
    RenderOptions render;
};

const fenmoor::host::ErrorLine fail{"fenmoor-claphost"};

// ID=VALUE, with FRAME: before it when `withFrame` (and only then); frame and id 32-bit counts.
bool parseChange(const std::string& text, bool withFrame, ParamChange& change)
{
    fenmoor::host::Setting s;
    // 4294967295 is the largest 32-bit count; a larger or negative number could not be cast
    // safely. NaN fails both comparisons and is refused too.
    const auto count = [](double n) { return n >= 0 && n <= 4294967295.0; };
    // For --at, 480:3=0.5 gives frame 480, id 3 and value 0.5. The same text after --set is
    // refused because its frame is not wanted there; an untimed setting gets frame 0.
    if (!fenmoor::host::parseSetting(text, s) || s.timed != withFrame || !count(s.frame) ||
        !count(s.id))
        return false;
    change.frame = static_cast<uint32_t>(s.frame);
    change.id = static_cast<clap_id>(s.id);
    change.value = s.value;
    return true;
}

bool parse(int argc, char** argv, Options& o)
{
    fenmoor::host::CommandLine cli(fail, argc, argv);
    while (cli.next()) {
        const std::string& arg = cli.arg();
        std::string v;
        double number = 0.0;
        ParamChange change;
        if (arg == "--set" || arg == "--at") {
            if (!cli.value(v)) return false;
            // One branch serves both options: --at demands a frame and --set forbids it. Each list
            // keeps the order of the command line.
            const bool at = arg == "--at";
            if (!parseChange(v, at, change))
                return fail(arg + " wants " + (at ? "FRAME:" : "") + "ID=VALUE, not " + v);
            (at ? o.render.changes : o.settings).push_back(change);
        } else if (arg == "--state") {
            if (!cli.value(o.stateIn)) return false;
        } else if (arg == "--save-state") {
            if (!cli.value(o.stateOut)) return false;
        } else if (arg == "--samples") {
            if (!cli.value(v)) return false;
            if (v != "f32" && v != "f64") return fail("--samples is f32 or f64, not " + v);
            o.render.doubleSamples = v == "f64";
        } else if (arg == "--block") {
            if (!cli.blockFrames(number)) return false;
            // The range check has already limited the number to 1 to 1048576, so the cast cannot
            // overflow.
            o.render.blockFrames = static_cast<uint32_t>(number);
        } else if (!cli.positional()) {
            return false;
        }
    }
    // Has to wait for the end of the walk, since options may stand between the positional
    // arguments.
    return cli.command("PLUGIN", o.command);
}

// The order decides the outcome: the state is loaded first so that --set values override it, and
// saving comes last so that the file holds both.
bool setUp(ClapInstance& instance, const Options& o)
{
    std::string error;
    if (!o.stateIn.empty()) {
        std::vector<unsigned char> bytes;
        if (!fenmoor::host::readBytes(o.stateIn, bytes, error)) return fail(error);
        if (!instance.loadState(bytes))
            return fail("the plug-in refused the state in " + o.stateIn);
    }
    EventList events;
    for (const ParamChange& s : o.settings) {
        // Only receives the answer; the call is there to find out whether the id exists. The flush
        // comes after the loop, so one unknown id means that none of the settings is sent.
        double current;
        if (!instance.value(s.id, current)) return fail("no parameter " + std::to_string(s.id));
        events.add(s);
    }
    // The instance is not yet activated here, so this takes flush()'s main-thread path.
    instance.flush(events);
    if (!o.stateOut.empty()) {
        std::vector<unsigned char> bytes;
        if (!instance.saveState(bytes)) return fail("the plug-in saved no state");
        if (!fenmoor::host::writeBytes(o.stateOut, bytes, error)) return fail(error);
    }
    return true;
}

// A plug-in that called the host on a thread its rules forbid fails the run.
bool threadsKept(ClapInstance& instance)
{
    if (instance.threads().violations() == 0) return true;
    return fail("the plug-in called the host on the wrong thread: " + instance.threads().summary());
}

// The input is read before the plug-in is loaded, so an unreadable sound ends the run early. The
// library is declared before the instance, so on every return the instance is destroyed first,
// while the plug-in's code is still loaded.
bool run(const Options& o)
{
    std::string error;
    fenmoor::host::Sound input;
    if (o.command.name == "render" && !fenmoor::host::readWav(o.command.input, input, error))
        return fail(error);
    std::unique_ptr<ClapLibrary> library = ClapLibrary::open(o.command.target, error);
    if (!library) return fail(error);
    std::unique_ptr<ClapInstance> instance = ClapInstance::create(*library, error);
    if (!instance) return fail(error);
    if (!setUp(*instance, o)) return false;
    if (o.command.name == "info") {
        printAnswers(*library, *instance, std::cout);
        return threadsKept(*instance);
    }
    fenmoor::host::Sound output;
    if (!renderSound(*instance, input, o.render, output, error)) return fail(error);
    // Checked before anything is written, so a run that broke the thread rules leaves no new
    // output file.
    if (!threadsKept(*instance)) return false;
    // Ends the plug-in before the output is written, so its teardown is over by then.
    instance.reset();
    // fail() prints the reason and gives false, so a failed write makes the whole expression
    // false.
    return fenmoor::host::writeWav(o.command.output, output, error) || fail(error);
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
