// Stand-in for the macOS Core Services framework header, written by us for the bundle check:
// the Component Manager's instance storage, on the layer's own interface declarations.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "au_interface.h"

extern "C" {
void SetComponentInstanceStorage(ComponentInstance instance, Handle storage);
Handle GetComponentInstanceStorage(ComponentInstance instance);
}
