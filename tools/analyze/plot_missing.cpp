// The plots of a build without cairo (Windows): none, and a reason that says so.
#include "plot.h"

namespace fenmoor::analyze {

bool writePlots(const Report&, const Response&, const std::string&, std::string& error)
{
    error = "--plot is not available in this build (no cairo): the report itself is";
    return false;
}

}  // namespace fenmoor::analyze
