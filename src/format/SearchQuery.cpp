// Query parsing and the word-boundary rule of a match.
#include "format/SearchQuery.h"

#include "format/TextFold.h"
#include "format/Utf8.h"

#include <algorithm>
#include <cstring>

namespace pw {

namespace {

// Turns a query into folded terms and decides which occurrences of a term count as matches. The
// raw query is cut at blanks and quotes first, and each piece is folded afterwards. Matching is a
// plain byte search followed by a look at the code points on both sides of a border, so the
// searched text must be folded like the terms.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Folds a term and collapses its blanks (folding may add some: a no-break
// space folds to a blank).
std::string FoldedTerm(std::string_view text)
{
    const std::string folded = FoldText(text);
    std::string term;
    for (char c : folded) {
        if (!IsBlank(c))
            term += c;
        else if (!term.empty() && term.back() != ' ')
            term += ' ';
    }
    // Runs were collapsed above, so at most one blank can be left at the end.
    if (!term.empty() && term.back() == ' ')
        term.pop_back();
    return term;
}

void AddTerm(std::vector<SearchTerm>& terms, std::string_view text, bool phrase)
{
    SearchTerm term{FoldedTerm(text), phrase};
    // Compared after folding, so spellings that fold alike count once; a word and the same word
    // quoted stay two terms.
    const bool known = std::any_of(terms.begin(), terms.end(), [&](const SearchTerm& t) {
        return t.folded == term.folded && t.phrase == term.phrase;
    });
    if (!term.folded.empty() && !known)
        terms.push_back(std::move(term));
}

// A word may start (or end) between `before` and `after`.
bool IsWordEdge(char32_t before, char32_t after)
{
    return !IsWordCharacter(before) || !IsWordCharacter(after) || IsUnspacedScript(before) || IsUnspacedScript(after);
}

}  // namespace

void ForEachQueryPart(std::string_view query, const std::function<void(std::string_view, bool)>& part)
{
    std::size_t at = 0;
    while (at < query.size()) {
        if (IsBlank(query[at])) {
            ++at;
        } else if (query[at] == '"') {
            // Without a closing quote, find gives npos and the minimum is the query's size: for
            // "ab with size 3, close is 3, the part is ab, and at becomes 4, which ends the loop.
            const std::size_t close = std::min(query.find('"', at + 1), query.size());
            part(query.substr(at + 1, close - at - 1), true);
            at = close + 1;
        } else {
            std::size_t end = at;
            // A quote ends a word even without a blank: ab"cd" gives ab, then cd as quoted.
            while (end < query.size() && !IsBlank(query[end]) && query[end] != '"')
                ++end;
            part(query.substr(at, end - at), false);
            at = end;
        }
    }
}

std::vector<SearchTerm> ParseSearchQuery(std::string_view query)
{
    std::vector<SearchTerm> terms;
    ForEachQueryPart(query, [&](std::string_view text, bool quoted) { AddTerm(terms, text, quoted); });
    return terms;
}

bool IsMatchAt(std::string_view text, std::size_t at, const SearchTerm& term)
{
    const std::string_view folded = term.folded;
    std::size_t first = 0;
    const char32_t termFirst = NextCodePoint(folded, first);
    // At 3 in "subclass", b and c are both word characters, so "class" is refused; offset 0 needs
    // no check.
    if (at > 0) {
        std::size_t before = PreviousCodePointStart(text, at);
        if (!IsWordEdge(NextCodePoint(text, before), termFirst))
            return false;
    }
    const std::size_t end = at + folded.size();
    if (!term.phrase || end >= text.size())
        return true;
    std::size_t last = PreviousCodePointStart(folded, folded.size());
    std::size_t after = end;
    return IsWordEdge(NextCodePoint(folded, last), NextCodePoint(text, after));
}

std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from)
{
    // Keeps the unsigned size below from wrapping around; from equal to the size is allowed.
    if (from > text.size())
        return std::string_view::npos;
#ifdef _WIN32  // Windows' C library has no memmem
    return text.find(needle, from);
#else
    const void* found = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return found ? std::size_t(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
#endif
}

}  // namespace pw
