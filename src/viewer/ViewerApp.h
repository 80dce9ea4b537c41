// The viewer program: finding the book, the splash picture, the window, and
// the render mode for thumbnails and tests.
#pragma once

namespace pw::viewer {

// Exit codes of the viewer.
enum ExitCode : int {
    ExitOk = 0,
    ExitUsage = 1,  // bad command line, or no book to render
    ExitBadBook = 2,  // the book cannot be opened: missing, damaged or hostile
    ExitRenderFailed = 3,
};

// Runs the viewer with the process's command line; answers the exit code.
// Creates the application object itself, after the settings WebEngine needs
// before it (sandbox off when running as root, the book:// scheme).
int RunViewer(int argc, char* argv[]);

}  // namespace pw::viewer
