// Stand-in for the macOS Audio Unit framework header, written by us for the bundle check: the
// layer's own interface declarations (types, records, numbers).
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "au_interface.h"
