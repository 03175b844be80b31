// One Audio Unit kernel's engine: one channel, the fused operation evaluated in double.
#include "engine_impl.h"

namespace fenmoor {
template class Engine<1, FusedForm::DoubleRounded>;
}  // namespace fenmoor
