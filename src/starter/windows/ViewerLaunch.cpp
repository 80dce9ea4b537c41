// The rich viewer is a Linux program: on Windows it is never started.
#include "starter/ViewerLaunch.h"

namespace pw {

bool ViewerRuns(const std::string&, std::string& diagnostics)
{
    diagnostics = "The book viewer runs on Linux only";
    return false;
}

std::string ExecViewer(const std::string&, const std::string&, const StarterOptions&)
{
    return "The book viewer runs on Linux only";
}

}  // namespace pw
