// Which libsndfile format an output file gets: the container from the file's extension, the
// sample format from --format or the container's default (32-bit float where the container
// stores it, else the best it does: FLAC 24-bit, OGG Vorbis, ...).
#pragma once

#include <string>

namespace fenmoor::render {

struct OutputFormat {
    int format = 0;        // libsndfile SF_FORMAT_* container | encoding
    bool clipped = false;  // integer encoding: samples beyond full scale are clipped
};

// The format for `path` with `formatName` (empty: default), checked for `channels` at
// `sampleRate`. False and a one-line reason when the extension is unknown, the name is not a
// sample format, or the container cannot store it.
bool chooseOutputFormat(const std::string& path, const std::string& formatName, int channels,
                        int sampleRate, OutputFormat& chosen, std::string& error);

}  // namespace fenmoor::render
