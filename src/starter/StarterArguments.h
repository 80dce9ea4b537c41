// The starter's command line.
#pragma once

#include "starter/StarterOptions.h"

#include <string>
#include <vector>

namespace pw {

// Parses the arguments after the program name:
//   [BOOK] [--page ENTRY] [--viewer | --browser] [--serve [ADDRESS:]PORT]
//   [--render FILE.png] [--check] [--help] [--version]
// `selfPath` becomes the book when none is named. Throws FormatError with a
// message for the reader on unknown options, a missing value, both readers
// forced, or more than one book.
StarterOptions ParseStarterArguments(const std::vector<std::string>& arguments, const std::string& selfPath);

// The text --help prints.
std::string StarterUsage(const std::string& programName);

}  // namespace pw
