// The module's entry and exit functions hosts call around GetPluginFactory: ModuleEntry and
// ModuleExit on Linux, InitDll and ExitDll on Windows, bundleEntry and bundleExit on macOS. Calls
// are counted: the module is set up on the first entry and torn down on the last exit; an exit
// without an entry fails.
#pragma once

namespace vst3 {

// [main-thread] The number of entries not yet matched by an exit.
int moduleEntryCount();

}  // namespace vst3
