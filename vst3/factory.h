// The module's factory: one class, the reverb, under the class identifier a host derives from
// the VST 2 effect, so projects saved with the VST 2 form open in this one.
#pragma once

#include "vst3_base.h"

namespace fenmoor::vst3plug {

// [main-thread] The factory of the module, one static object; every call hands the caller a
// reference, which it releases.
vst3::IPluginFactory* pluginFactory();

}  // namespace fenmoor::vst3plug
