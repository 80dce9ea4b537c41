// The text shown under a search hit: a window of a page's text around a
// match, with the matched terms marked.
#pragma once

#include "format/BookSearch.h"
#include "format/SearchQuery.h"

#include <string_view>
#include <vector>

namespace pw {

struct Snippet {
    std::string text;
    std::vector<SnippetMark> marks;  // sorted, not overlapping
};

// The offset in `text` of the code point whose fold holds byte
// `foldedOffset` of FoldText(text); text.size() past the end.
std::size_t OriginalOffset(std::string_view text, std::size_t foldedOffset);

// About a line of `text` around the byte offset `at` (a code point start),
// cut at blanks where one is near, with an ellipsis where text was left out;
// every match of `terms` in it is marked.
Snippet SnippetAround(std::string_view text, std::size_t at, const std::vector<SearchTerm>& terms);

}  // namespace pw
