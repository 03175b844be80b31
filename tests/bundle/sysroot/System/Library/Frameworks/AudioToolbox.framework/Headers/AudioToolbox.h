// Stand-in for the macOS Audio Toolbox framework header, written by us for the bundle check:
// the one call the layer makes, on the layer's own interface declarations.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "au_interface.h"

extern "C" {
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData);
}
