// The single-precision fused form on one channel, so that it runs and is tested on every
// machine.
#include "engine_impl.h"

namespace fenmoor {
template class Engine<1, FusedForm::Single>;
}  // namespace fenmoor
