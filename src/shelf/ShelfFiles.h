// The catalogue's files, compiled into the program.
#pragma once

#include <string_view>

namespace pw::shelf {

// The text of the catalogue file `name` ("catalogue-head.html",
// "catalogue-tail.html", "shelf.css", "shelf.js"); empty for any other name.
std::string_view ShelfFile(std::string_view name);

}  // namespace pw::shelf
