// The plug-in binary a test program opens: the one its build made, or the one the environment
// variable of that name points to (the release test runs the same programs on the packaged,
// stripped plug-ins).
#pragma once

#include <cstdlib>
#include <string>

namespace fenmoor::testhooks {

inline std::string pluginPath(const char* variable, const char* built)
{
    const char* chosen = std::getenv(variable);
    return chosen != nullptr && *chosen != '\0' ? chosen : built;
}

}  // namespace fenmoor::testhooks
