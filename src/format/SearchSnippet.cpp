// Snippets: a window of whole code points, folded again to find the marks.
#include "format/SearchSnippet.h"

#include "format/TextFold.h"
#include "format/Utf8.h"

#include <algorithm>

namespace pw {

namespace {

// Code points shown before the match, and in the whole snippet.
constexpr int SnippetBefore = 50;
constexpr int SnippetLength = 200;
// How far a cut may move to fall on a blank.
constexpr int BlankReach = 15;

constexpr std::string_view Ellipsis = "\u2026";

std::size_t Back(std::string_view text, std::size_t at, int codePoints)
{
    for (; codePoints > 0 && at > 0; --codePoints)
        at = PreviousCodePointStart(text, at);
    return at;
}

std::size_t Forward(std::string_view text, std::size_t at, int codePoints)
{
    for (; codePoints > 0 && at < text.size(); --codePoints)
        NextCodePoint(text, at);
    return at;
}

// The window start: just after a blank within reach before `at`, else `at`.
std::size_t StartAtBlank(std::string_view text, std::size_t at, std::size_t limit)
{
    if (at == 0)
        return 0;
    const std::size_t blank = text.rfind(' ', at);
    return blank != std::string_view::npos && blank + 1 >= limit ? blank + 1 : at;
}

// The window end: at a blank within reach after `at`, else `at`.
std::size_t EndAtBlank(std::string_view text, std::size_t at, std::size_t limit)
{
    if (at >= text.size())
        return text.size();
    const std::size_t blank = text.find(' ', at);
    return blank != std::string_view::npos && blank <= limit ? blank : at;
}

// Marks of `terms` in text[from, to), as offsets into the window.
std::vector<SnippetMark> MarksIn(std::string_view text, std::size_t from, std::size_t to,
                                 const std::vector<SearchTerm>& terms)
{
    std::string folded;
    std::vector<std::size_t> originOf;  // per folded byte: its code point's window offset
    for (std::size_t at = from; at < to;) {
        const std::size_t start = at;
        const std::size_t before = folded.size();
        AppendFold(NextCodePoint(text, at), folded);
        originOf.insert(originOf.end(), folded.size() - before, start - from);
    }
    originOf.push_back(to - from);
    const auto originalEnd = [&](std::size_t foldedEnd) {
        // The end of the code point that holds the last folded byte.
        std::size_t end = originOf[foldedEnd - 1] + from;
        NextCodePoint(text, end);
        return end - from;
    };
    std::vector<SnippetMark> marks;
    for (const SearchTerm& term : terms) {
        ForEachMatch(folded, term, [&](std::size_t at) {
            const std::size_t start = originOf[at];
            marks.push_back({start, originalEnd(at + term.folded.size()) - start});
        });
    }
    std::sort(marks.begin(), marks.end(),
              [](const SnippetMark& a, const SnippetMark& b) { return a.offset < b.offset; });
    std::vector<SnippetMark> merged;
    for (const SnippetMark& mark : marks) {
        if (!merged.empty() && mark.offset <= merged.back().offset + merged.back().length)
            merged.back().length = std::max(merged.back().length, mark.offset + mark.length - merged.back().offset);
        else
            merged.push_back(mark);
    }
    return merged;
}

}  // namespace

std::size_t OriginalOffset(std::string_view text, std::size_t foldedOffset)
{
    std::string folded;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        AppendFold(NextCodePoint(text, at), folded);
        if (folded.size() > foldedOffset)
            return start;
    }
    return text.size();
}

Snippet SnippetAround(std::string_view text, std::size_t at, const std::vector<SearchTerm>& terms)
{
    const std::size_t earliest = Back(text, at, SnippetBefore);
    const std::size_t from = StartAtBlank(text, earliest, Back(text, earliest, BlankReach));
    const std::size_t latest = Forward(text, from, SnippetLength);
    const std::size_t to = EndAtBlank(text, latest, Forward(text, latest, BlankReach));

    Snippet snippet;
    const std::size_t lead = from > 0 ? Ellipsis.size() : 0;
    if (lead > 0)
        snippet.text = Ellipsis;
    snippet.text.append(text.substr(from, to - from));
    if (to < text.size())
        snippet.text.append(Ellipsis);
    snippet.marks = MarksIn(text, from, to, terms);
    for (SnippetMark& mark : snippet.marks)
        mark.offset += lead;
    return snippet;
}

}  // namespace pw
