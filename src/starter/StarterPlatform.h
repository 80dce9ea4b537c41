// What the starter asks of the system: Linux's in StarterPlatform.cpp,
// Windows' in windows/.
#pragma once

#include <string>

namespace pw {

// The running program's own file, which holds the book.
std::string SelfPath();

// `path` made absolute with every link resolved; `path` when it cannot be.
std::string RealPath(const std::string& path);

// Whether the rich viewer may be tried at all here; false with the reason
// in `why` when it may not.
bool ViewerMayRun(std::string& why);

}  // namespace pw
