// Starting the rich viewer, after making sure it can run here.
#pragma once

#include "starter/StarterOptions.h"

#include <string>

namespace pw {

// Runs the viewer at `path` with --probe, which it answers with 0 once its
// libraries have loaded (all symbols bound at once) and its window system
// has started. False, with the viewer's own error output in `diagnostics`,
// when it fails, is killed by a signal or does not answer in time.
bool ViewerRuns(const std::string& path, std::string& diagnostics);

// Replaces this process by the viewer at `path` showing the book at
// `bookPath`, with the options meant for it. Answers only when that fails,
// with the reason.
std::string ExecViewer(const std::string& path, const std::string& bookPath, const StarterOptions& options);

}  // namespace pw
