// The VST effect's engine: two channels, the single-precision fused multiply-add.
#include "engine_impl.h"

namespace fenmoor {
template class Engine<2, FusedForm::Single>;
}  // namespace fenmoor
