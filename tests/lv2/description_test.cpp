// The generated presets file against the factory presets: every preset is there under its
// name, and its port values select the preset's stored values (the same step for a step
// port, the same bits otherwise), as a host that loads the preset sets them.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "lv2_fixture.h"
#include "presets.h"

namespace fenmoor::lv2test {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int controlOfSymbol(const std::string& symbol)
{
    for (int i = 0; i < controlCount; ++i)
        if (symbol == hostControls[i].symbol) return i;
    return -1;
}

TEST(Lv2Description, ThePresetsFileHoldsEveryFactoryPresetExactly)
{
    const std::string text = readFile(FENMOOR_LV2_BUNDLE "/presets.ttl");
    ASSERT_FALSE(text.empty());
    const std::regex portValue(R"re(lv2:symbol "(\w+)" ; pset:value ([-+0-9.eE]+) \])re");
    for (const FactoryPreset& preset : factoryPresets) {
        const std::string label = std::string("rdfs:label \"") + preset.name + "\"";
        const size_t start = text.find(label);
        ASSERT_NE(start, std::string::npos) << preset.name;
        const size_t end = text.find(" .\n", start);
        const std::string block = text.substr(start, end - start);
        bool seen[controlCount] = {};
        for (std::sregex_iterator it(block.begin(), block.end(), portValue), last; it != last;
             ++it) {
            const int control = controlOfSymbol((*it)[1]);
            ASSERT_GE(control, 0) << preset.name << ": " << (*it)[1];
            const float port = static_cast<float>(std::stod((*it)[2]));
            EXPECT_TRUE(lv2::soundsAlike(control, lv2::storedFromPort(control, port),
                                         preset.values[control]))
                << preset.name << " " << controlSpecs[control].name << " port " << port;
            seen[control] = true;
        }
        for (int i = 0; i < controlCount; ++i) EXPECT_TRUE(seen[i]) << preset.name << " " << i;
    }
}

}  // namespace
}  // namespace fenmoor::lv2test
