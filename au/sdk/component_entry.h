// The Component Manager entry of a unit: one function that receives every selector in a
// parameter block.
//
//   open (-1)   makes the unit for the instance in the first slot, under the open mutex, and
//               stores it as the instance's storage; the host passes that storage back as the
//               second argument of every later call, close included.
//   close (-2)  destroys the unit.
//   version, can-do and the Audio Unit selectors as the interface numbers them.
//
// Argument slots: on 64-bit systems slot 0 holds the instance and argument i slot i + 1; a
// 32-bit argument is read from the first four bytes of its slot only.
#pragma once

#include "dispatch.h"

namespace ausdk {

// [thread-safe] Every selector; the host calls the render and parameter selectors on its audio
// thread.
OSStatus ComponentEntryPoint(ComponentParameters* params, AUEffectBase* storage, UnitMaker make);

}  // namespace ausdk
