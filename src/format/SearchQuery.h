// A reader's query as folded terms, and where a term matches in folded text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

struct SearchTerm {
    std::string folded;  // UTF-8, blanks collapsed to single spaces
    bool phrase = false;  // quoted: must end where a word ends
};

// Calls part(text, quoted) for each part of a query in turn: the runs
// between blanks, and "quoted phrases" whole (an unclosed quote runs to the
// end), without their quotes.
void ForEachQueryPart(std::string_view query, const std::function<void(std::string_view, bool)>& part);

// Splits a query into terms: words at blanks, "quoted phrases" whole (an
// unclosed quote runs to the end). Terms are folded (TextFold.h); empty and
// repeated terms are left out.
std::vector<SearchTerm> ParseSearchQuery(std::string_view query);

// Calls found(offset) for every match of `term` in the folded `text`: a word
// matches where a word starts (so "class" finds "classes" but not
// "subclass"), a phrase also only where a word ends; in scripts written
// without blanks any position counts.
template <typename Found>
void ForEachMatch(std::string_view text, const SearchTerm& term, Found found);

// True when the occurrence of `term` at `at` in `text` is a match as above.
bool IsMatchAt(std::string_view text, std::size_t at, const SearchTerm& term);

// The next occurrence of `needle` in `text` at or after `from`, or npos.
std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from);

template <typename Found>
void ForEachMatch(std::string_view text, const SearchTerm& term, Found found)
{
    for (std::size_t at = FindBytes(text, term.folded, 0); at != std::string_view::npos;
         at = FindBytes(text, term.folded, at + 1)) {
        if (IsMatchAt(text, at, term))
            found(at);
    }
}

}  // namespace pw
