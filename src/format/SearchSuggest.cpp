// Title suggestions: a prefix of the whole title first, then of a word in
// it; shorter titles first, the same title once.
#include "format/SearchSuggest.h"

#include "format/SearchTerms.h"
#include "format/TextFold.h"
#include "format/Utf8.h"

#include <algorithm>
#include <set>

namespace pw {

namespace {

// 0 when `folded` starts with `typed`, 1 when one of its words does, else 2.
int MatchRank(std::string_view folded, std::string_view typed)
{
    if (folded.starts_with(typed))
        return 0;
    // The search starts at 1 because a match at 0 was ruled out above, and goes on at `at + 1` so
    // that overlapping occurrences are tried too.
    for (std::size_t at = folded.find(typed, 1); at != std::string_view::npos; at = folded.find(typed, at + 1)) {
        // An occurrence counts only when the code point before it is no word character. For "art"
        // in "start art", the hit at 2 follows a 't' and is passed over, the one at 6 follows a
        // blank and gives 1.
        std::size_t before = PreviousCodePointStart(folded, at);
        if (!IsWordCharacter(NextCodePoint(folded, before)))
            return 1;
    }
    return 2;
}

}  // namespace

SuggestedTitle TitleForSuggestions(std::string_view title, std::string_view path)
{
    return {title, path, CollapseBlanks(FoldText(title))};
}

std::vector<SearchSuggestion> SuggestTitles(const std::vector<SuggestedTitle>& titles, std::string_view typed,
                                            std::size_t limit)
{
    // Folded and collapsed just as TitleForSuggestions does, or the bytes would not compare. A
    // trailing blank stays, so "art " no longer matches "artist".
    std::string folded = CollapseBlanks(FoldText(typed));
    while (!folded.empty() && folded.front() == ' ')
        folded.erase(0, 1);
    std::vector<SearchSuggestion> suggestions;
    if (folded.empty() || limit == 0)
        return suggestions;
    struct Ranked {
        int rank;
        std::size_t title;
    };
    std::vector<Ranked> ranked;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (const int rank = MatchRank(titles[i].folded, folded); rank < 2)
            ranked.push_back({rank, i});
    }
    // Stable, so titles of equal rank and equal folded length in bytes keep their order in
    // `titles`.
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return titles[a.title].folded.size() < titles[b.title].folded.size();
    });
    // Views into the folded strings of `titles`, which stay unchanged here. Of titles with the
    // same fold the best ranked is shown, even if their paths differ.
    std::set<std::string_view> shown;
    for (const Ranked& r : ranked) {
        // Counts what was added, so skipped duplicates don't use up the limit.
        if (suggestions.size() == limit)
            break;
        if (shown.insert(titles[r.title].folded).second)
            suggestions.push_back({std::string(titles[r.title].title), std::string(titles[r.title].path)});
    }
    return suggestions;
}

}  // namespace pw
