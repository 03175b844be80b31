// The AudioComponent plug-in interface of a unit: the factory returns, per instance, an
// interface with Open, Close and Lookup; Lookup hands out the method for each selector.
//
// The interface record sits at the start of one allocation per instance; Close destroys the
// unit and frees that allocation.
#pragma once

#include "dispatch.h"

namespace ausdk {

// [main-thread] A fresh interface, or null when memory runs out.
AudioComponentPlugInInterface* NewPlugInInterface(UnitMaker make);

}  // namespace ausdk
