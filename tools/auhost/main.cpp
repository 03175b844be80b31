// fenmoor-auhost: loads the Audio Unit's Linux library and checks it as a macOS validator
// checks an effect, or lists its parameters.
//
//   fenmoor-auhost [--entry factory|component|both] FenmoorAU.so   run the checks (default both)
//   fenmoor-auhost --list FenmoorAU.so                             print the parameters
//
// Exit status 0 when every check passes, 1 when one fails, 2 on a usage or loading error.
#include <cstdio>
#include <iostream>
#include <string>

#include "au_host.h"
#include "validator.h"

using namespace fenmoor::auhost;
using fenmoor::host::DynamicLibrary;

namespace {

// Prints the problem with the usage text on stderr and gives back 2, so that main can end with
// "return usage(...)" and keep the exit status for usage errors in one place.
int usage(const std::string& problem)
{
    std::fprintf(stderr,
                 "fenmoor-auhost: %s (usage: fenmoor-auhost [--entry factory|component|both | "
                 "--list] PLUGIN)\n",
                 problem.c_str());
    return 2;
}

// Opens one unit and prints a line per parameter. A unit that does not open gives 2, the same
// status as a library that does not load.
int list(const DynamicLibrary& library)
{
    std::string error;
    // The factory entry is preferred, and the component entry is used only when the library has no
    // factory.
    const EntryKind kind = factoryEntry(library) ? EntryKind::Factory : EntryKind::Component;
    std::unique_ptr<AuInstance> unit = AuInstance::open(library, kind, error);
    if (!unit) {
        std::fprintf(stderr, "fenmoor-auhost: %s\n", error.c_str());
        return 2;
    }
    // Ids are tried upwards from 0 and the first one refused ends the loop, so the listing relies
    // on ids that run on without gaps.
    for (AudioUnitParameterID id = 0;; ++id) {
        AudioUnitParameterInfo info{};
        if (unit->get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, info) != noErr)
            break;
        AudioUnitParameterValue value = 0.0f;
        unit->getParameter(id, kAudioUnitScope_Global, 0, &value);
        std::printf("%u %-8s unit %u  range %g..%g  default %g  value %g  flags 0x%08X\n", id,
                    info.name, info.unit, info.minValue, info.maxValue, info.defaultValue, value,
                    info.flags);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string entry = "both";
    bool listOnly = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An "--entry" with no word after it fails this test and falls through to the unknown
        // option message below.
        if (arg == "--entry" && i + 1 < argc) {
            entry = argv[++i];
        } else if (arg == "--list") {
            listOnly = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage("unknown option '" + arg + "'");
        } else if (path.empty()) {
            path = arg;
        } else {
            return usage("more than one plug-in given");
        }
    }
    if (path.empty()) return usage("no plug-in given");
    if (entry != "factory" && entry != "component" && entry != "both")
        return usage("--entry takes factory, component or both");

    std::string error;
    auto library = openAuLibrary(path, error);
    if (!library) {
        std::fprintf(stderr, "fenmoor-auhost: %s\n", error.c_str());
        return 2;
    }
    // Listing ignores --entry, though a wrong --entry value has already been refused above.
    if (listOnly) return list(*library);

    int failures = 0;
    // Each test excludes the other entry's name, so "both" passes the two of them and the failures
    // of the two runs add up.
    if (entry != "component") failures += validate(*library, EntryKind::Factory, std::cout);
    if (entry != "factory") failures += validate(*library, EntryKind::Component, std::cout);
    std::cout << (failures ? "FAILED: " + std::to_string(failures) + " checks"
                           : std::string("PASSED"))
              << "\n";
    // The count is reduced to 0 or 1 because an exit status keeps only its low eight bits on
    // Linux, where 256 failures would read as success.
    return failures ? 1 : 0;
}
