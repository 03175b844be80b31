// Minimal WAV reading and writing for the host's renders: 16, 24 and 32-bit integer and 32-bit
// float input (plain or extensible header), 32-bit float output. No library needed, so the host
// builds for Windows too.
#pragma once

#include <string>
#include <vector>

namespace fenmoor::host {

struct Sound {
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;  // channels[c][frame]
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// false and a one-line reason when the file cannot be read or is no WAV file we read.
bool readWav(const std::string& path, Sound& sound, std::string& error);
bool writeWav(const std::string& path, const Sound& sound, std::string& error);

}  // namespace fenmoor::host
