// The starter on Linux: /proc names the program, a display lets the viewer run.
#include "starter/StarterPlatform.h"

#include <climits>
#include <cstdlib>

namespace pw {

std::string SelfPath()
{
    return "/proc/self/exe";
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool ViewerMayRun(std::string& why)
{
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"))
        return true;
    why = "There is no display to show the book viewer on";
    return false;
}

}  // namespace pw
