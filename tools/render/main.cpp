// fenmoor-render: renders audio files offline through the Fenmoor reverb.
#include <cstdio>
#include <exception>
#include <new>

#include "batch.h"
#include "impulse.h"
#include "options.h"
#include "output_file.h"
#include "presets_cli.h"
#include "render.h"

namespace {

// Actions that only print text return without touching the signal setup; those that write a file
// call removeTemporaryOnSignal first. Impulse calls it in its own case because it returns before
// the shared call below.
int run(const fenmoor::render::Options& options)
{
    using namespace fenmoor::render;
    switch (options.action) {
    case Action::Help: std::fputs(usageText(), stdout); return exitSuccess;
    case Action::Version: std::printf("fenmoor-render %s\n", FENMOOR_VERSION); return exitSuccess;
    case Action::ListPresets: std::fputs(presetListText().c_str(), stdout); return exitSuccess;
    case Action::Report: return runReport(options);
    case Action::Impulse: removeTemporaryOnSignal(); return runImpulse(options);
    case Action::Render: break;
    }
    removeTemporaryOnSignal();
    // A folder selects the batch; without one, parseOptions has made sure there is one input and
    // one output.
    return options.outputFolder.empty() ? runRender(options) : runBatch(options);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace fenmoor::render;
    // Parsing and running share the handlers, so a UsageError thrown late, as by resolveControls,
    // also ends in exitUsage. The std::exception handler must stay last, as it would catch
    // bad_alloc too.
    try {
        return run(parseOptions(argc, argv));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "fenmoor-render: %s\n", error.what());
        return exitUsage;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "fenmoor-render: out of memory\n");
        return exitFailure;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fenmoor-render: %s\n", error.what());
        return exitFailure;
    }
}
