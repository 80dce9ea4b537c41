// Stands in for the search engine of the format library in a tree that does
// not hold it yet: every stored index is answered as unreadable.
#include "format/BookSearch.h"

namespace pw {

std::unique_ptr<BookSearch> BookSearch::Load(std::vector<std::uint8_t>, std::string& error)
{
    error = "this starter was built without the search engine";
    return nullptr;
}

}  // namespace pw
