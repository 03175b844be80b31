// Many files in one call: fenmoor-render [options] IN... -o FOLDER.
//
// Each input is rendered into FOLDER under its own file name, on up to -j files at once, each
// with its own processor seeded as in a fresh process, so the files are the same bytes as
// single renders, in any order and on any number of jobs. A file that fails does not stop the
// others; the rules for each file are those of a single render (never the input, no clobber
// without --force, nothing half written).
#pragma once

#include "options.h"

namespace fenmoor::render {

// Runs the batch and prints its summary table (unless quiet); the exit code: 0 when every
// file was rendered, exitFailure when any failed. Throws UsageError.
int runBatch(const Options& options);

}  // namespace fenmoor::render
