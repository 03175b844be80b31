/*
 * Turns a preset, named or read from a JSON file, into control settings in the parsed options, and
 * formats the table of factory presets. A factory preset fills presetValues with stored values,
 * while a file fills single entries of named in the controls' own units and leaves presetValues
 * unset. Either way the earlier control settings are cleared first, so presets must be applied
 * before the named controls that override them. Bad input ends in a UsageError.
 */
#include "presets_cli.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "controls.h"
#include "controls_cli.h"
#include "presets.h"

namespace fenmoor::render {
namespace {

[[noreturn]] void fail(const std::string& message) { throw UsageError(message); }

// A slash anywhere or a .json ending in any case marks a file; a bare ".json" does not, since
// something must precede the suffix.
bool namesFile(const std::string& text)
{
    const std::string suffix = ".json";
    return text.find('/') != std::string::npos ||
           (text.size() > suffix.size() &&
            strcasecmp(text.c_str() + text.size() - suffix.size(), suffix.c_str()) == 0);
}

// JSON keys are the option names without their dashes, so both share one table of names and
// ranges.
const NamedControl* controlNamed(const std::string& key) { return findNamedControl("--" + key); }

void applyPresetFile(const std::string& path, Options& options)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) fail("cannot read preset file '" + path + "'");
    // The whole text is kept because a parse error gives only a byte offset, from which line and
    // column are counted below.
    const std::string text(std::istreambuf_iterator<char>(file), {});
    nlohmann::json preset;
    try {
        preset = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // Where the parser found the text no longer JSON, as line and column (from 1).
        const size_t at = std::min(text.size(), error.byte > 0 ? error.byte - 1 : size_t{0});
        const size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t line = 1 + std::count(text.begin(), text.begin() + at, '\n');
        const size_t column = lineStart == std::string::npos || at == 0 ? at + 1 : at - lineStart;
        fail("preset file '" + path + "' is no JSON object: malformed at line " +
             std::to_string(line) + ", column " + std::to_string(column));
    }
    if (!preset.is_object()) fail("preset file '" + path + "' is no JSON object");
    for (const auto& [key, value] : preset.items()) {
        const NamedControl* control = controlNamed(key);
        if (!control) fail("preset file '" + path + "': unknown control '" + key + "'");
        const std::string expected = "preset file '" + path + "': " + key + " takes " +
                                     (control->whole ? "a whole step " : "a number ") +
                                     rangeText(*control);
        if (!value.is_number()) fail(expected);
        const double number = value.get<double>();
        // A whole control accepts 2.0 but not 2.5.
        if (!std::isfinite(number) || number < control->min || number > control->max ||
            (control->whole && number != std::floor(number)))
            fail(expected + ", got " + value.dump());
        options.named[control->index] = number;
    }
}

// A preset name as typed: case ignored, '-' and '_' taken as spaces ("small-room").
std::string comparable(const std::string& name)
{
    std::string text;
    // The cast matters: tolower is undefined for negative char values, which non-ASCII bytes can
    // be.
    for (char c : name)
        text += c == '-' || c == '_'
                    ? ' '
                    : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const FactoryPreset* findFactoryPreset(const std::string& name)
{
    for (const FactoryPreset& preset : factoryPresets)
        if (comparable(preset.name) == comparable(name)) return &preset;
    return nullptr;
}

}  // namespace

void applyPreset(const std::string& nameOrFile, Options& options)
{
    options.presetValues.reset();
    for (auto& named : options.named) named.reset();
    if (namesFile(nameOrFile)) {
        applyPresetFile(nameOrFile, options);
        return;
    }
    const FactoryPreset* preset = findFactoryPreset(nameOrFile);
    if (!preset) fail("unknown preset '" + nameOrFile + "' (see --list-presets)");
    std::array<float, controlCount> values{};
    for (int i = 0; i < controlCount; ++i) values[i] = preset->values[i];
    options.presetValues = values;
}

std::string presetListText()
{
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, "%-16s %7s %7s %7s %7s %7s %7s\n", "preset", "Damping",
                  "UnSolid", "UnReflc", "Predlay", "Dry/Wet", "Distnce");
    text += line;
    for (const FactoryPreset& preset : factoryPresets) {
        const float* v = preset.values;
        // Widths match the header's; the first four controls are shown as steps, the last two as
        // stored.
        std::snprintf(line, sizeof line, "%-16s %7d %7d %7d %7d %7.3g %7.3g\n", preset.name,
                      vstStep(kDamping, v[kDamping]), vstStep(kUnSolid, v[kUnSolid]),
                      vstStep(kUnReflc, v[kUnReflc]), vstStep(kPredelay, v[kPredelay]), v[kDryWet],
                      v[kDistance]);
        text += line;
    }
    return text;
}

}  // namespace fenmoor::render
