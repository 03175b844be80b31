// The two combinations of channel count and fused form that no plug-in ships, so that every
// form runs and is tested on every machine.
#include "engine_impl.h"

namespace fenmoor {
template class Engine<1, FusedForm::Single>;
template class Engine<2, FusedForm::DoubleRounded>;
}  // namespace fenmoor
