// Suggestions from page titles: those that start with what a reader typed,
// then those with a word that does.
#pragma once

#include "format/BookSearch.h"

#include <string>
#include <string_view>
#include <vector>

namespace pw {

// A title as suggestions see it.
struct SuggestedTitle {
    std::string_view title;  // as shown
    std::string_view path;
    std::string folded;  // FoldText of the title
};

// A title with its fold, blanks collapsed; the views must outlive it.
SuggestedTitle TitleForSuggestions(std::string_view title, std::string_view path);

std::vector<SearchSuggestion> SuggestTitles(const std::vector<SuggestedTitle>& titles, std::string_view typed,
                                            std::size_t limit);

}  // namespace pw
