// The Audio Unit kernels' engines: one kernel alone, two side by side; the fused operation
// evaluated in double.
#include "engine_impl.h"

namespace fenmoor {
template class Engine<1, FusedForm::DoubleRounded>;
template class Engine<2, FusedForm::DoubleRounded>;
}  // namespace fenmoor
