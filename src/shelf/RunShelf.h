// `pwbook serve`: a shelf of books on one address until a signal ends it.
#pragma once

#include "shelf/ShelfBooks.h"

#include <string>
#include <vector>

namespace pw::shelf {

struct ShelfOptions {
    std::vector<std::string> roots;  // folders and book files
    std::string listen;  // "[ADDRESS:]PORT"
    std::string prefix;  // as given: "/docs", "docs/" ...
    ShelfLimits limits;
};

// Serves the shelf; 0 when stopped by a signal, 1 when an option is not
// one, 2 when the address cannot be bound or a root is missing.
int RunShelf(const ShelfOptions& options);

}  // namespace pw::shelf
