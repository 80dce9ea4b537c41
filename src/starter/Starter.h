// The program at the front of every book: finds the book and chooses the
// reader that shows it.
#pragma once

#include <string>

namespace pw {

struct StarterOptions;

// Exit codes of the starter, the same as the viewer's.
enum StarterExit : int {
    StarterOk = 0,
    StarterBadUsage = 1,  // bad command line
    StarterBadBook = 2,  // the book cannot be opened or shown
};

// Runs the starter with the process's command line; answers the exit code,
// or does not return when the viewer takes over the process.
int RunStarter(int argc, char* argv[]);

// Opens the book `options` name from outside it, running none of its bytes:
// in the browser reader, or in the installed rich viewer `viewer` when one
// is given. Answers the exit code, or does not return when the viewer takes
// over the process.
int ReadBookFromOutside(const StarterOptions& options, const std::string& viewer);

}  // namespace pw
