// The C library's rand as a Linux test program defines it for the plug-in under test.
#pragma once

namespace fenmoor::testhooks {

// false (the default): the golden table's generator; true: macOS's rand, so a test can render
// the Audio Unit with the seeds a Mac build draws. srand seeds both.
void useMacosRand(bool on);

}  // namespace fenmoor::testhooks
