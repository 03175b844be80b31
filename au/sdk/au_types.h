// The Audio Unit version 2 binary interface: types, records and numbers.
//
// On macOS these come from the system frameworks. On Linux the frameworks do not exist, so this
// header declares the minimum of them itself, laid out exactly as the macOS 64-bit interface
// (natural alignment; ComponentParameters packed to 2, AudioComponentDescription to 4). Only the
// names the unit and the test host use are declared.
#pragma once

#if defined(__APPLE__)

#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AudioUnit.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>

#else

// The Core Foundation stand-ins first: the interface declarations use them.
#include "cf_lite.h"

#include "au_interface.h"

extern "C" {

// Instance storage, provided by the host executable. Weak: a library loaded by a host without
// them still loads; its Component Manager entry then refuses to open.
void SetComponentInstanceStorage(void* instance, char** storage) __attribute__((weak));
char** GetComponentInstanceStorage(void* instance) __attribute__((weak));

// Renders another unit of the host (used for an input made with MakeConnection). Weak: without
// it a connection cannot be pulled and the render reports no connection.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData) __attribute__((weak));

}  // extern "C"

#endif  // __APPLE__
