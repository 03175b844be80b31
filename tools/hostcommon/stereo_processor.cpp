/*
 * Guards a format's processor: configure() sees only stereo setups, and runBlock() only blocks
 * that fit the last successful preparation. It also packs the control values into state bytes.
 */
#include "stereo_processor.h"

#include <cstring>

namespace fenmoor::host {

bool StereoPluginProcessor::prepare(const render::RenderSetup& setup, std::string& error)
{
    // Cleared first, so a failed prepare() blocks process() even when an earlier one had
    // succeeded.
    prepared_ = false;
    if (setup.channels != stereo) {
        error =
            "a " + format_ + " plug-in renders 2 channels, not " + std::to_string(setup.channels);
        return false;
    }
    if (!configure(setup, error)) return false;
    maxFrames_ = setup.maxBlockFrames;
    prepared_ = true;
    return true;
}

bool StereoPluginProcessor::process(const float* const* in, float* const* out, uint32_t frames,
                                    std::string& error)
{
    if (!prepared_) {
        error = "the plug-in was not prepared";
        return false;
    }
    if (frames > maxFrames_) {
        error = "a block of " + std::to_string(frames) + " frames is larger than the " +
                std::to_string(maxFrames_) + " prepared";
        return false;
    }
    return runBlock(in, out, frames, error);
}

std::vector<unsigned char> controlState(const float values[controlCount])
{
    std::vector<unsigned char> bytes(4 * controlCount);
    for (int i = 0; i < controlCount; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        // Shifting makes the byte order independent of the machine: 0.5 has the bits 0x3F000000
        // and is stored as 00 00 00 3F.
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return bytes;
}

}  // namespace fenmoor::host
