// The reader shell's files, compiled into the program.
#pragma once

#include <string_view>

namespace pw::serve {

// The text of the shell file `name` ("index.html", "shell.css",
// "shell.js"); empty for any other name.
std::string_view ShellFile(std::string_view name);

}  // namespace pw::serve
