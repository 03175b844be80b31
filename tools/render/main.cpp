// fenmoor-render: renders audio files offline through the Fenmoor reverb.
#include <cstdio>
#include <exception>
#include <new>

#include "options.h"
#include "output_file.h"
#include "render.h"

int main(int argc, char** argv)
{
    using namespace fenmoor::render;
    try {
        const Options options = parseOptions(argc, argv);
        if (options.action == Action::Help) {
            std::fputs(usageText(), stdout);
            return exitSuccess;
        }
        if (options.action == Action::Version) {
            std::printf("fenmoor-render %s\n", FENMOOR_VERSION);
            return exitSuccess;
        }
        removeTemporaryOnSignal();
        return runRender(options);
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
