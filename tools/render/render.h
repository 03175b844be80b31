// One render: the input file through the chosen processor into the output file.
#pragma once

#include "options.h"

namespace fenmoor::render {

// Exit codes of fenmoor-render.
constexpr int exitSuccess = 0;
constexpr int exitUsage = 1;     // an option or its value is wrong
constexpr int exitFailure = 2;   // a file, plug-in or processing problem

// Runs the render the options describe and returns the exit code. Errors go to stderr as one
// line; a usage error found on the way (a control of the wrong form) throws UsageError.
int runRender(const Options& options);

}  // namespace fenmoor::render
