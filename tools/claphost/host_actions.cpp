/*
 * Prints what a plug-in reports about itself, and renders a whole sound through it. A render
 * checks the input and block size, starts the instance, runs the blocks through one template in
 * 32-bit or 64-bit samples, then stops and deactivates whether or not a block failed. Parameter
 * changes are sorted once by frame and handed to the block that contains them.
 */
#include "host_actions.h"

#include <algorithm>

namespace fenmoor::claphost {

namespace {

// Streaming a null char pointer is undefined behaviour, so null descriptor strings print as a word
// instead.
std::string text(const char* s) { return s ? s : "(null)"; }

template <typename Sample>
bool runBlocks(ClapInstance& instance, const host::Sound& input, const RenderOptions& options,
               host::Sound& output, std::string& error)
{
    const size_t frames = input.frames();
    const size_t block = options.blockFrames;
    std::vector<ParamChange> changes = options.changes;
    // The single cursor below relies on frame order. The sort is stable, so changes at the same
    // frame go out in the order they were given.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ParamChange& a, const ParamChange& b) { return a.frame < b.frame; });
    std::vector<Sample> in[2] = {std::vector<Sample>(block), std::vector<Sample>(block)};
    std::vector<Sample> out[2] = {std::vector<Sample>(block), std::vector<Sample>(block)};
    // The output is exactly as long as the input: whatever the plug-in would still sound after the
    // last input frame is not rendered.
    output.channels.assign(2, std::vector<float>(frames));
    EventList events;
    size_t next = 0;
    for (size_t start = 0; start < frames; start += block) {
        // The last block may be short: 1200 frames in blocks of 512 run as 512, 512 and 176.
        const size_t n = std::min(block, frames - start);
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& from =
                input.channels[std::min<size_t>(c, input.channels.size() - 1)];
            for (size_t f = 0; f < n; ++f) in[c][f] = static_cast<Sample>(from[start + f]);
        }
        events.clear();
        // The cursor never moves back, so each change is sent at most once, and one at or past the
        // end of the sound is not sent. Event times count from the block start: with blocks of
        // 512, a change at frame 700 waits for the block at 512 and becomes frame 188 there.
        for (; next < changes.size() && changes[next].frame < start + n; ++next) {
            ParamChange change = changes[next];
            change.frame = static_cast<uint32_t>(change.frame - start);
            events.add(change);
        }
        const Sample* inputs[2] = {in[0].data(), in[1].data()};
        Sample* outputs[2] = {out[0].data(), out[1].data()};
        if (instance.process(inputs, outputs, static_cast<uint32_t>(n), events) ==
            CLAP_PROCESS_ERROR) {
            error = "the plug-in failed to process the block at frame " + std::to_string(start);
            return false;
        }
        for (int c = 0; c < 2; ++c)
            for (size_t f = 0; f < n; ++f)
                output.channels[c][start + f] = static_cast<float>(out[c][f]);
    }
    return true;
}

}  // namespace

void printAnswers(const ClapLibrary& library, const ClapInstance& instance, std::ostream& out)
{
    const clap_plugin_descriptor_t* d = library.descriptor();
    out << "clap version: " << library.entry().clap_version.major << '.'
        << library.entry().clap_version.minor << '.' << library.entry().clap_version.revision
        << '\n';
    if (d) {
        out << "id: " << text(d->id) << "\nname: " << text(d->name)
            << "\nvendor: " << text(d->vendor) << "\nversion: " << text(d->version)
            << "\nfeatures:";
        // The feature list ends with a null pointer; a null list prints no features.
        for (const char* const* f = d->features; f && *f; ++f) out << ' ' << *f;
        out << '\n';
    }
    for (bool input : {true, false})
        for (const PortInfo& p : instance.ports(input))
            out << (input ? "input: " : "output: ") << p.name << ", " << p.channels << " channels, "
                << p.type << ", flags " << p.flags << '\n';
    out << "latency: " << instance.latency() << "\ntail: " << instance.tail() << '\n';
    for (const ParamInfo& p : instance.params()) {
        double value = 0.0;
        instance.value(p.id, value);
        out << "param " << p.id << ": " << p.name << ", " << p.minimum << ".." << p.maximum
            << ", default " << p.defaultValue << ", flags " << p.flags << ", value " << value
            << " (" << instance.text(p.id, value) << ")\n";
    }
}

bool renderSound(ClapInstance& instance, const host::Sound& input, const RenderOptions& options,
                 host::Sound& output, std::string& error)
{
    // runBlocks() indexes with channels.size() - 1, which would wrap around for an empty input.
    if (input.channels.empty() || input.channels.size() > 2) {
        error = "the input must have 1 or 2 channels";
        return false;
    }
    // With a block of 0 frames the loop in runBlocks() would never advance.
    if (options.blockFrames < 1) {
        error = "the block size must be at least 1 frame";
        return false;
    }
    // The minimum of 1 frame admits a short last block; blockFrames is the most that any block
    // holds.
    if (!instance.activate(input.sampleRate, 1, options.blockFrames) ||
        !instance.startProcessing()) {
        error = "the plug-in refused to start at " + std::to_string(input.sampleRate) + " Hz";
        return false;
    }
    const bool ok = options.doubleSamples
                        ? runBlocks<double>(instance, input, options, output, error)
                        : runBlocks<float>(instance, input, options, output, error);
    // Reached after a failed block too, so the instance is left deactivated and could be activated
    // again for another render.
    instance.stopProcessing();
    instance.deactivate();
    output.sampleRate = input.sampleRate;
    return ok;
}

}  // namespace fenmoor::claphost
