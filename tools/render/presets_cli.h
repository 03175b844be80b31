// Named settings for fenmoor-render: the factory presets kept beside the control table, and
// preset files a user writes.
//
// A preset file is a JSON object whose keys are the control options and whose values are in
// the same units as on the command line, for example {"damping": 4, "predelay": 100,
// "mix": 0.3}; controls it leaves out keep their defaults. A factory preset holds the six
// stored VST values, so it selects exactly what a plug-in loading it selects.
#pragma once

#include <string>

#include "options.h"

namespace fenmoor::render {

// --preset NAME|FILE: the factory preset NAME (case ignored, '-' or '_' for a space), or FILE
// when the text names a .json file or holds a '/'. Replaces every control given before it. Throws
// UsageError.
void applyPreset(const std::string& nameOrFile, Options& options);

// The text of --list-presets: one line per factory preset with its controls in their units.
std::string presetListText();

}  // namespace fenmoor::render
