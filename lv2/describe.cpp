// Writes the LV2 bundle's Turtle files from the control table, the factory presets and the
// port layout, so that the description cannot drift from the plug-in:
//   fenmoor-lv2-describe FOLDER BINARY VERSION   (BINARY: the library's file name in FOLDER)
// Each file is written beside its final name and renamed into place; on failure one line goes
// to stderr, the exit code is 1 and no file is left half written.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "control_text.h"
#include "ports.h"
#include "presets.h"

namespace {

using namespace fenmoor;
using namespace fenmoor::lv2;

// All three files open with this block, so a prefix used anywhere below must be declared here.
const char* const prefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A float as the shortest text that reads back as the same float, whether a host reads it
// straight into a float or through a double. Turtle takes "5" as an integer, "0.5" as a decimal
// and "5e-05" as a double; every LV2 host reads all three as numbers.
std::string number(float value)
{
    char text[32];
    // Precision rises one digit at a time and the first text that passes both readings is kept:
    // 0.0105f fails as one digit and stops at three, giving "0.0105". The program sets no locale,
    // so the decimal mark is a point, as Turtle requires.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value &&
            static_cast<float>(std::strtod(text, nullptr)) == value)
            break;
    }
    return text;
}

// Escapes only the double quote and the backslash. The text must hold no line breaks, which a
// Turtle string in single double-quote marks cannot contain.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Letters become lower case, digits stay, and a run of other characters becomes one hyphen, with
// none at the start: "Small Room" gives #preset-small-room. The manifest and the presets file both
// call this, so their URIs agree. Preset names must differ by more than case or punctuation, or
// two presets would share one URI.
std::string presetUri(int preset)
{
    std::string name = factoryPresets[preset].name, slug;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            slug += c;
        else if (c >= 'A' && c <= 'Z')
            slug += static_cast<char>(c - 'A' + 'a');
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    return std::string(pluginUri) + "#preset-" + slug;
}

// Scale point labels show the displays in real units at this rate.
constexpr float labelRate = 48000.0f;

std::string display(int control, float stored)
{
    char text[64];
    if (!formatControl(control, stored, labelRate, text, sizeof text)) return "?";
    return text;
}

// The lane filters' steps say how many of the four lanes they treat.
const char* const laneLabels[] = {"0: off", "1: one lane", "2: two lanes", "3: three lanes",
                                  "4: all lanes"};
// stepLabel indexes the labels by step without a check, and steps run from 0 to the control's step
// count inclusive, hence the + 1.
static_assert(controlSpecs[kUnSolid].steps + 1 == std::size(laneLabels) &&
                  controlSpecs[kUnReflc].steps + 1 == std::size(laneLabels),
              "one label per lane filter step");

std::string stepLabel(int control, int32_t step)
{
    if (control == kDamping) {
        const std::string text = display(control, vstValueForStep(control, step));
        // At step 0 the matrix is not heard and the wet signal is the early stage's output, which
        // the label tells the user.
        return step == 0 ? text + ", diffusers only" : text;
    }
    // Every control but Damping ends up here, so only the lane filters may be passed besides it.
    return laneLabels[step];
}

// Predlay's named points: whole prime indices, as stored values.
const int32_t predelayPoints[] = {0, 1, 81, 538, 998};

// Writes the inside of one port's brackets; the caller opens and closes them. The maximum is left
// without a semicolon because only the branches below know whether another property follows.
void writeControlPort(std::ostream& out, int control)
{
    const ControlSpec& entry = controlSpecs[control];
    out << "    a lv2:InputPort , lv2:ControlPort ;\n"
        << "    lv2:index " << kFirstControl + control << " ;\n"
        << "    lv2:symbol " << quoted(hostControls[control].symbol) << " ;\n"
        << "    lv2:name " << quoted(entry.name) << " ;\n"
        << "    rdfs:comment " << quoted(hostControls[control].description) << " ;\n"
        << "    lv2:default " << number(portFromStored(control, entry.vstDefault)) << " ;\n"
        << "    lv2:minimum " << number(portMinimum(control)) << " ;\n"
        << "    lv2:maximum " << number(portMaximum(control));
    // A stepped port's scale points carry the step number itself, while the label gets its text
    // from stepLabel. The separating comma is written before each point but the first.
    if (shownStepped(control)) {
        out << " ;\n    lv2:portProperty lv2:integer , lv2:enumeration ;\n    lv2:scalePoint";
        for (int32_t step = 0; step <= entry.steps; ++step)
            out << (step ? " ,\n     " : "") << " [ rdfs:label " << quoted(stepLabel(control, step))
                << " ; rdf:value " << step << " ]";
    } else if (control == kPredelay) {
        out << " ;\n    lv2:scalePoint";
        bool first = true;
        // The label names the prime index, but the value is the stored one that selects it. It
        // does not pass through portFromStored, so it fits only while this port carries stored
        // values.
        for (int32_t index : predelayPoints) {
            out << (first ? "" : " ,\n     ") << " [ rdfs:label "
                << quoted("index " + std::to_string(index) + ": " +
                          display(control, vstValueForStep(control, index)))
                << " ; rdf:value " << number(vstValueForStep(control, index)) << " ]";
            first = false;
        }
    }
    out << "\n";
}

// The output is one engine cycle late: 1 frame up to 48000 Hz, 4 at 192000 Hz.
void writeLatencyPort(std::ostream& out)
{
    // The designation and the reportsLatency property let a host find this port and compensate for
    // the delay; connectionOptional lets it leave the port unconnected.
    out << "    a lv2:OutputPort , lv2:ControlPort ;\n"
        << "    lv2:index " << kLatency << " ;\n"
        << "    lv2:symbol " << quoted(latencySymbol) << " ;\n"
        << "    lv2:name \"Latency\" ;\n"
        << "    rdfs:comment \"Frames the output is late: one engine cycle at the rate.\" ;\n"
        << "    lv2:designation lv2:latency ;\n"
        << "    lv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional\n";
}

std::string pluginDescription(const std::string& version)
{
    std::ostringstream out;
    out << prefixes;
    // For "1.4.2" this holds "4.2": stoi stops at the dot and gives minor 4, and the text after
    // that dot gives micro 2. The major number is not written. main has already made sure of both
    // dots; the parts must begin with digits.
    const std::string minor = version.substr(version.find('.') + 1);
    out << "<" << pluginUri << ">\n"
        << "  a lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n"
        << "  doap:name " << quoted(effectName) << " ;\n"
        << "  doap:maintainer [ foaf:name " << quoted(vendorName) << " ] ;\n"
        << "  rdfs:comment \"Algorithmic reverb: predelay, prime-length diffusers, a four-lane "
           "feedback matrix and a distance smoother.\" ;\n"
        << "  lv2:minorVersion " << std::stoi(minor) << " ;\n"
        << "  lv2:microVersion " << std::stoi(minor.substr(minor.find('.') + 1)) << " ;\n"
        << "  lv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
        << "  lv2:extensionData state:interface ;\n"
        << "  lv2:port";
    const char* audioNames[audioPortCount] = {"In Left", "In Right", "Out Left", "Out Right"};
    // Ports are written in index order. Audio ports are tested first, then latency, and whatever
    // remains is taken as a control numbered from kFirstControl, so a new kind of port needs its
    // own branch before the last one.
    for (uint32_t port = 0; port < portCount; ++port) {
        out << (port ? " , [\n" : " [\n");
        if (port < audioPortCount)
            out << "    a lv2:" << (port < kOutLeft ? "InputPort" : "OutputPort")
                << " , lv2:AudioPort ;\n"
                << "    lv2:index " << port << " ;\n"
                << "    lv2:symbol " << quoted(audioSymbols[port]) << " ;\n"
                << "    lv2:name " << quoted(audioNames[port]) << "\n";
        else if (port == kLatency)
            writeLatencyPort(out);
        else
            writeControlPort(out, static_cast<int>(port - kFirstControl));
        out << "  ]";
    }
    out << " .\n";
    return out.str();
}

// The manifest is what a host reads first; seeAlso sends it to the other two files, whose names
// must match those main writes. The binary's name goes in unescaped as a relative URI, so it may
// hold only characters allowed there.
std::string manifest(const std::string& binary)
{
    std::ostringstream out;
    out << prefixes << "<" << pluginUri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << binary
        << "> ;\n  rdfs:seeAlso <fenmoor.ttl> .\n";
    // Each preset is announced here too, so that a host can find it without first loading the
    // presets file.
    for (int p = 0; p < factoryPresetCount; ++p)
        out << "\n<" << presetUri(p) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << pluginUri
            << "> ;\n  rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

std::string presets()
{
    std::ostringstream out;
    out << prefixes;
    for (int p = 0; p < factoryPresetCount; ++p) {
        out << "<" << presetUri(p) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << pluginUri
            << "> ;\n  rdfs:label " << quoted(factoryPresets[p].name) << " ;\n  lv2:port";
        // Values are matched to ports by symbol, the same one writeControlPort writes, and are
        // converted from stored to port units just as the port's default is.
        for (int c = 0; c < controlCount; ++c)
            out << (c ? " ," : "") << "\n    [ lv2:symbol " << quoted(hostControls[c].symbol)
                << " ; pset:value " << number(portFromStored(c, factoryPresets[p].values[c]))
                << " ]";
        out << " .\n" << (p + 1 < factoryPresetCount ? "\n" : "");
    }
    return out.str();
}

// The temporary file lies in the same folder, so the rename stays within one file system and needs
// no copying.
bool writeFile(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder + "/" + name, temporary = path + ".part";
    {
        // Binary mode keeps the line ends as written on every platform.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the last bytes, so the test below sees a late write error as well as a
        // failed open; the destructor would drop such an error silently.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            std::fprintf(stderr, "fenmoor-lv2-describe: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "fenmoor-lv2-describe: cannot replace %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fenmoor-lv2-describe FOLDER BINARY VERSION\n");
        return 1;
    }
    const std::string folder = argv[1], binary = argv[2], version = argv[3];
    // Only the two dots are checked: "1.4" is refused here, before pluginDescription cuts the text
    // at them.
    if (version.find('.') == std::string::npos ||
        version.find('.', version.find('.') + 1) == std::string::npos) {
        std::fprintf(stderr, "fenmoor-lv2-describe: version must be MAJOR.MINOR.MICRO\n");
        return 1;
    }
    // The chain stops at the first failure; files already renamed by then stay in place.
    const bool ok = writeFile(folder, "manifest.ttl", manifest(binary)) &&
                    writeFile(folder, "fenmoor.ttl", pluginDescription(version)) &&
                    writeFile(folder, "presets.ttl", presets());
    return ok ? 0 : 1;
}
