// fenmoor-vst3host: a command-line VST 3 host.
//
//   fenmoor-vst3host info BUNDLE
//   fenmoor-vst3host render BUNDLE IN.wav OUT.wav [--state FILE] [--save-state FILE]
//                    [--set [FRAME:]ID=VALUE]... [--block N] [--rate HZ] [--samples 32|64]
//
// info lists the factory, its classes, and the parameters with their texts. render runs a
// stereo WAV file (a mono one feeds both inputs) through the plug-in: --state hands a file's bytes
// to setState first, --set schedules a normalised parameter value at a frame (0 when left out;
// split at that frame inside the block), --save-state writes the component state after the render.
//
// Prints one line on stderr and exits with 1 on any error.
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

#include "byte_file.h"
#include "command_line.h"
#include "vst3_plugin.h"
#include "vst3_support.h"
#include "wav_file.h"

namespace {

using namespace fenmoor::vst3host;
using fenmoor::host::readWav;
using fenmoor::host::Sound;
using fenmoor::host::writeWav;

// One --set. The frame counts from the start of the file, not of a block; renderBlocks turns it
// into an offset inside the block it falls in.
struct Change {
    long long frame;
    vst3::ParamID id;
    double value;
};

// What parse collects for the commands. An empty stateIn or stateOut means that no state is read
// or written.
struct Options {
    fenmoor::host::Command command;
    std::string stateIn, stateOut;
    std::vector<Change> changes;
    int32_t block = 512;
    double rate = 0.0;  // 0: the input file's
    int32_t sampleSize = vst3::kSample32;
};

const fenmoor::host::ErrorLine fail{"fenmoor-vst3host"};

// Fills `o` from the arguments and returns false on the first one that is refused. A repeated
// --block, --rate or --samples replaces the earlier value, while each --set adds a change. The
// command and its operands are sorted out last, once the loop has set the positional arguments
// aside.
bool parse(int argc, char** argv, Options& o)
{
    fenmoor::host::CommandLine cli(fail, argc, argv);
    while (cli.next()) {
        const std::string& arg = cli.arg();
        std::string v;
        double number = 0.0;
        if (arg == "--set") {
            if (!cli.value(v)) return false;
            fenmoor::host::Setting s;
            // Written as negated comparisons so that a NaN would be refused along with negative
            // numbers, before the casts below. As an example, 600:3=0.25 becomes the change {600,
            // 3, 0.25}.
            if (!fenmoor::host::parseSetting(v, s) || !(s.frame >= 0) || !(s.id >= 0))
                return fail("--set wants [FRAME:]ID=VALUE, not " + v);
            o.changes.push_back(
                {static_cast<long long>(s.frame), static_cast<vst3::ParamID>(s.id), s.value});
        } else if (arg == "--state") {
            if (!cli.value(o.stateIn)) return false;
        } else if (arg == "--save-state") {
            if (!cli.value(o.stateOut)) return false;
        } else if (arg == "--block") {
            if (!cli.blockFrames(number)) return false;
            o.block = static_cast<int32_t>(number);
        } else if (arg == "--rate") {
            if (!cli.sampleRate(number)) return false;
            o.rate = number;
        } else if (arg == "--samples") {
            if (!cli.value(v)) return false;
            if (v != "32" && v != "64") return fail("--samples is 32 or 64, not " + v);
            o.sampleSize = v == "64" ? vst3::kSample64 : vst3::kSample32;
        } else if (!cli.positional()) {
            return false;
        }
    }
    return cli.command("BUNDLE", o.command);
}

// Prints the factory and its classes first and creates the plug-in only afterwards, so the class
// list appears even when no instance can be made.
bool info(const Vst3Module& module)
{
    vst3::IPluginFactory* factory = module.factory();
    vst3::PFactoryInfo f{};
    if (factory->getFactoryInfo(&f) != vst3::kResultOk) return fail("getFactoryInfo failed");
    std::cout << "factory: vendor \"" << f.vendor << "\" flags " << f.flags << "\n";
    void* obj = nullptr;
    vst3::IPluginFactory2* factory2 = nullptr;
    // The second factory interface is optional. Without it factory2 stays null and the class lines
    // end after the name.
    if (factory->queryInterface(vst3::iidIPluginFactory2.data(), &obj) == vst3::kResultOk)
        factory2 = static_cast<vst3::IPluginFactory2*>(obj);
    const int32_t classes = factory->countClasses();
    for (int32_t i = 0; i < classes; ++i) {
        vst3::PClassInfo c{};
        if (factory->getClassInfo(i, &c) != vst3::kResultOk) return fail("getClassInfo failed");
        vst3::Uid cid{};
        // The class ID is 16 raw bytes without a terminator, so it is copied by size; the text
        // buffer has room for two characters per byte and the final zero.
        std::memcpy(cid.bytes, c.cid, 16);
        char text[33];
        cid.format(text);
        std::cout << "class " << i << ": " << text << " \"" << c.category << "\" \"" << c.name
                  << "\"";
        vst3::PClassInfo2 c2{};
        if (factory2 && factory2->getClassInfo2(i, &c2) == vst3::kResultOk)
            std::cout << " \"" << c2.subCategories << "\" vendor \"" << c2.vendor << "\" version "
                      << c2.version << " " << c2.sdkVersion;
        std::cout << "\n";
    }
    // Gives back the reference that queryInterface added; the factory itself belongs to the
    // module.
    if (factory2) factory2->release();

    std::string error;
    std::unique_ptr<Vst3Plugin> plugin = Vst3Plugin::create(module, error);
    if (!plugin) return fail(error);
    vst3::IEditController* controller = plugin->controller();
    // The plug-in is never started here, so both figures are what it reports before it knows a
    // sample rate or block size.
    std::cout << "latency " << plugin->processor()->getLatencySamples() << ", tail "
              << plugin->processor()->getTailSamples() << " samples\n";
    for (int32_t i = 0; i < controller->getParameterCount(); ++i) {
        vst3::ParameterInfo p{};
        if (controller->getParameterInfo(i, &p) != vst3::kResultOk)
            return fail("getParameterInfo failed");
        // Parameters are listed by index, but their value texts are looked up by ID, and the two
        // need not be equal.
        std::cout << "parameter " << p.id << ": \"" << utf8(p.title, vst3::stringUnits)
                  << "\" unit \"" << utf8(p.units, vst3::stringUnits) << "\" steps " << p.stepCount
                  << " default " << p.defaultNormalizedValue << " ("
                  << plugin->valueText(p.id, p.defaultNormalizedValue) << ") flags " << p.flags
                  << "; 0: " << plugin->valueText(p.id, 0.0)
                  << ", 1: " << plugin->valueText(p.id, 1.0) << "\n";
    }
    return true;
}

// Runs the whole sound through a started plug-in in blocks and replaces its samples with the
// output. Sample has to match the sample size given to start. The output has as many frames as the
// input: no tail is added and the reported latency is not taken out.
template <typename Sample>
bool renderBlocks(Vst3Plugin& plugin, const Options& o, Sound& sound)
{
    const size_t frames = sound.frames();
    std::vector<Sample> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(sound.channels[c].begin(), sound.channels[c].end());
        out[c].assign(frames, Sample(0));
    }
    // One set serves all blocks and is cleared for each, or the points of earlier blocks would be
    // sent again. Its 16 queues hold one parameter each, so a 17th different ID within one block
    // ends the render.
    ParameterChanges changes(16);
    for (size_t start = 0; start < frames; start += static_cast<size_t>(o.block)) {
        // The last block may be shorter: 1000 frames in blocks of 512 give 512 and then 488.
        const int32_t n = static_cast<int32_t>(std::min<size_t>(o.block, frames - start));
        changes.clear();
        // The window includes its first frame and excludes its end, so a change lands in one block
        // only: with blocks of 512, frame 600 falls in the block from 512 at offset 88. A frame
        // past the end of the sound falls in none.
        for (const Change& ch : o.changes)
            if (ch.frame >= static_cast<long long>(start) &&
                ch.frame < static_cast<long long>(start) + n)
                if (!changes.add(ch.id, static_cast<int32_t>(ch.frame - start), ch.value))
                    return fail("too many parameters changed in one block");
        Sample* inputs[2] = {in[0].data() + start, in[1].data() + start};
        Sample* outputs[2] = {out[0].data() + start, out[1].data() + start};
        // Both branches are compiled for either Sample type, which is why the casts are there. In
        // the branch that runs, the cast leaves the type as it is.
        const vst3::tresult r =
            sizeof(Sample) == 4
                ? plugin.process32(reinterpret_cast<float**>(inputs),
                                   reinterpret_cast<float**>(outputs), n, &changes)
                : plugin.process64(reinterpret_cast<double**>(inputs),
                                   reinterpret_cast<double**>(outputs), n, &changes);
        if (r != vst3::kResultOk)
            return fail("process refused a block at frame " + std::to_string(start));
    }
    // The samples are written back only after the last block, and 64-bit output is narrowed to
    // float here.
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < frames; ++i) sound.channels[c][i] = static_cast<float>(out[c][i]);
    return true;
}

// Reads, renders and writes one file. Both output files are written only after the render has
// succeeded, so a failure before that leaves them untouched.
bool render(const Vst3Module& module, const Options& o)
{
    Sound sound;
    std::string error;
    if (!readWav(o.command.input, sound, error)) return fail(error);
    // A mono file feeds both inputs; the output is stereo.
    if (sound.channels.size() == 1) sound.channels.push_back(sound.channels[0]);
    if (sound.channels.size() != 2)
        return fail(o.command.input + " has " + std::to_string(sound.channels.size()) +
                    " channels, not 1 or 2");
    // This relabels the samples and does not resample them: 44100 frames read at 44100 Hz last 1
    // s, but about 0.92 s with --rate 48000. The plug-in and the written file both get the new
    // rate.
    if (o.rate > 0) sound.sampleRate = o.rate;
    std::unique_ptr<Vst3Plugin> plugin = Vst3Plugin::create(module, error);
    if (!plugin) return fail(error);
    if (!o.stateIn.empty()) {
        std::vector<unsigned char> bytes;
        if (!fenmoor::host::readBytes(o.stateIn, bytes, error)) return fail(error);
        if (plugin->loadState(bytes) != vst3::kResultOk)
            return fail("the plug-in refused the state in " + o.stateIn);
    }
    // The state has been loaded by now, so the plug-in is activated with it in place.
    if (!plugin->start(sound.sampleRate, o.block, o.sampleSize, error)) return fail(error);
    const bool ok = o.sampleSize == vst3::kSample64 ? renderBlocks<double>(*plugin, o, sound)
                                                    : renderBlocks<float>(*plugin, o, sound);
    // renderBlocks has already printed the reason.
    if (!ok) return false;
    // Checked before anything is written, so a callback made during a process call costs the
    // output file even when the audio was rendered.
    const fenmoor::host::ThreadRules& threads = plugin->handler().threads;
    if (threads.violations() > 0)
        return fail("the plug-in called the host off the UI thread: " + threads.summary());
    if (!writeWav(o.command.output, sound, error)) return fail(error);
    if (!o.stateOut.empty()) {
        std::vector<unsigned char> bytes;
        if (!plugin->saveState(bytes)) return fail("the plug-in gave no state");
        if (!fenmoor::host::writeBytes(o.stateOut, bytes, error)) return fail(error);
    }
    return true;
}

}  // namespace

// The module is declared here and the plug-in inside info or render, so the instance is gone
// before its binary is unloaded.
int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) return 1;
    std::string error;
    std::unique_ptr<Vst3Module> module = Vst3Module::open(o.command.target, error);
    // The comma drops the result of fail, so the exit status is 1 whatever it returns.
    if (!module) return fail(error), 1;
    const bool ok = o.command.name == "info" ? info(*module) : render(*module, o);
    return ok ? 0 : 1;
}
