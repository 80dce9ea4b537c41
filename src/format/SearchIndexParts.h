// A search index stored in several entries: their names, and the parts
// joined into one index. See docs/FORMATS.md, "Search index".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pw {

// The entry name of part `part` (0-based): "SearchIndex", "SearchIndex.2" ...
std::string SearchIndexPartName(std::size_t part);

// One index of the parts' plain bytes, in order: the first part's header
// with the page count of all, then the pages of every part. False with
// `error` (naming the part) when a part has no index header. The pages are
// checked by BookSearch::Load. Frees the parts as it goes.
bool JoinSearchIndexParts(std::vector<std::vector<std::uint8_t>>& parts, std::vector<std::uint8_t>& joined,
                          std::string& error);

}  // namespace pw
