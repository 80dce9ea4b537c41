// Terms from folded words, for the index and for queries alike.
#include "format/SearchTerms.h"

#include "format/SearchPartsLayout.h"
#include "format/SearchQuery.h"
#include "format/TextFold.h"
#include "format/Utf8.h"

#include <algorithm>

namespace pw {

namespace {

bool IsJoiner(char c)
{
    return c == '.' || c == '_';
}

// A term cut to SearchTermMaxBytes on a code point start.
std::string_view Bounded(std::string_view term)
{
    if (term.size() <= SearchTermMaxBytes)
        return term;
    // The term is longer than the limit here, so term[end] is readable. It is the first byte cut
    // off: while it is a continuation byte (10xxxxxx) the cut would split a character, so it moves
    // back.
    std::size_t end = SearchTermMaxBytes;
    while (end > 0 && (std::uint8_t(term[end]) & 0xC0) == 0x80)
        --end;
    return term.substr(0, end);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The runs of a folded word: unspaced-script characters one by one, the
// rest as whole runs; `spaced` or `unspaced` is told each.
template <typename Spaced, typename Unspaced>
void ForEachRun(std::string_view folded, Spaced spaced, Unspaced unspaced)
{
    // `runStart` is where the pending spaced run begins. Two letters, two CJK characters and a
    // letter are told as one spaced run, two single characters and another spaced run.
    std::size_t runStart = 0;
    for (std::size_t at = 0; at < folded.size();) {
        const std::size_t start = at;
        const char32_t c = NextCodePoint(folded, at);
        if (!IsUnspacedScript(c))
            continue;
        if (start > runStart)
            spaced(folded.substr(runStart, start - runStart));
        unspaced(c, folded.substr(start, at - start));
        runStart = at;
    }
    if (runStart < folded.size())
        spaced(folded.substr(runStart));
}

}  // namespace

std::vector<std::string_view> IdentifierParts(std::string_view folded)
{
    std::vector<std::string_view> parts;
    // Without a joiner the only part would be the word itself, which AddWord would then index
    // twice.
    if (std::none_of(folded.begin(), folded.end(), IsJoiner))
        return parts;
    std::size_t start = 0;
    // Runs one step past the end so that the last part is closed like the others; the size test
    // comes first and keeps folded[at] in range.
    for (std::size_t at = 0; at <= folded.size(); ++at) {
        if (at == folded.size() || IsJoiner(folded[at])) {
            // Joiners at the ends or side by side leave empty parts, which are dropped: "__init__"
            // gives just "init".
            if (at > start)
                parts.push_back(folded.substr(start, at - start));
            start = at + 1;
        }
    }
    // "_private" has one part, itself without the joiner: still worth finding.
    return parts;
}

void TermSequence::AddWord(std::string_view folded)
{
    ForEachRun(
        folded,
        [&](std::string_view word) {
            // A spaced word between two unspaced characters keeps them from being paired.
            Break();
            const std::string_view whole = Bounded(word);
            if (whole.empty())
                return;
            // The whole word comes first, then its parts, each taking a position: "os.path" at 4
            // puts "os" at 5 and "path" at 6, and the next word at 7.
            m_sink(whole, m_position++);
            // Split from the uncut word, so parts beyond the length limit of the whole are still
            // indexed.
            for (std::string_view part : IdentifierParts(word))
                m_sink(Bounded(part), m_position++);
        },
        [&](char32_t c, std::string_view utf8) { AddUnspaced(c, utf8); });
}

void TermSequence::AddUnspaced(char32_t, std::string_view utf8)
{
    // A pair takes the position of its first character. For characters A, B, C from position 5 the
    // sink is told A at 5, B at 6, AB at 5, C at 7 and BC at 6, so successive pairs stand at
    // successive positions.
    m_sink(utf8, m_position);
    // `m_previous` outlives the AddWord call, which is how pairs form across word breaks. When it
    // is set, the position has already moved past that character, so subtracting 1 cannot wrap.
    if (!m_previous.empty())
        m_sink(m_previous + std::string(utf8), m_position - 1);
    m_previous.assign(utf8);
    ++m_position;
}

void TermSequence::Break()
{
    m_previous.clear();
}

std::vector<std::string_view> SplitFoldedWords(std::string_view folded)
{
    std::vector<std::string_view> words;
    // npos means that no word is open.
    std::size_t start = std::string_view::npos;
    char32_t previous = 0;
    for (std::size_t at = 0; at < folded.size();) {
        const std::size_t here = at;
        const char32_t c = NextCodePoint(folded, at);
        const bool inner = c == '.' || c == '\'' || c == ',';
        if (IsWordCharacter(c)) {
            if (start == std::string_view::npos)
                start = here;
        } else if (start != std::string_view::npos) {
            // Looks ahead with a copy, so the main loop still reads the next code point itself.
            std::size_t next = at;
            // The mark stays inside only with a word character directly on both sides, and a comma
            // also needs a digit before it: "1,000" is one word, "a,b" two, and "a..b" splits at
            // the first dot.
            const bool joins = inner && IsWordCharacter(previous) && next < folded.size()
                               && IsWordCharacter(NextCodePoint(folded, next))
                               && (c != ',' || (previous >= '0' && previous <= '9'));
            if (!joins) {
                words.push_back(folded.substr(start, here - start));
                start = std::string_view::npos;
            }
        }
        previous = c;
    }
    if (start != std::string_view::npos)
        words.push_back(folded.substr(start));
    return words;
}

void SplitWordsWithoutIcu(std::string_view utf8, const std::function<void(std::string_view)>& word)
{
    // The views passed to `word` point into this local string and end with the call.
    const std::string folded = FoldText(utf8);
    for (std::string_view each : SplitFoldedWords(folded))
        word(each);
}

namespace {

void AddQueryTerm(SearchQueryTerms& query, std::string_view term, bool prefix)
{
    // Compared with the terms of the whole query, not just of this group; the first occurrence
    // keeps its prefix flag and group.
    const bool known = std::any_of(query.terms.begin(), query.terms.end(),
                                   [&](const QueryTerm& t) { return t.term == term; });
    // The new term joins the open group, whose number is `query.groups` until closeGroup raises
    // it.
    if (!known && !term.empty())
        query.terms.push_back({std::string(term), prefix, query.groups});
}

// The terms of one word or phrase of a query: a quoted phrase is one group,
// else each word and each run of unspaced script is one.
void AddQueryText(SearchQueryTerms& query, std::string_view text, bool quoted)
{
    const std::string folded = FoldText(text);
    const auto closeGroup = [&] {
        // Closes a group only if it got a term. Extra calls are therefore harmless, a repeated
        // word leaves no empty group, and `quoted` keeps one entry per group.
        if (!query.terms.empty() && query.terms.back().group == query.groups) {
            ++query.groups;
            query.quoted.push_back(quoted);
        }
    };
    for (std::string_view word : SplitFoldedWords(folded)) {
        std::string previous;
        std::size_t unspaced = 0;
        ForEachRun(
            word,
            [&](std::string_view run) {
                // Outside quotes a spaced run is a group of its own, so the group is closed before
                // and after it; inside quotes all runs share the phrase's group.
                if (!quoted)
                    closeGroup();
                AddQueryTerm(query, Bounded(run), !quoted);
                if (!quoted)
                    closeGroup();
                previous.clear();
            },
            [&](char32_t, std::string_view utf8) {
                // Characters A, B, C give the terms AB and BC, which AddUnspaced indexes at
                // neighbouring positions. Pairs match exactly, never as prefixes.
                if (!previous.empty())
                    AddQueryTerm(query, previous + std::string(utf8), false);
                previous.assign(utf8);
                ++unspaced;
            });
        // A word that is one unspaced character has no pair, so the character itself becomes the
        // term.
        if (unspaced == 1)
            AddQueryTerm(query, previous, false);
        if (!quoted)
            closeGroup();
    }
    // Ends the group of a quoted phrase after its last word; for unquoted text the group is
    // already closed.
    closeGroup();
}

}  // namespace

SearchQueryTerms ReadSearchQuery(std::string_view query)
{
    SearchQueryTerms read;
    ForEachQueryPart(query, [&](std::string_view text, bool quoted) { AddQueryText(read, text, quoted); });
    return read;
}

std::string CollapseBlanks(std::string_view text)
{
    std::string collapsed;
    for (char c : text) {
        // A blank is written only after a non-blank, so leading blanks vanish: "  a \t b " becomes
        // "a b ".
        if (!IsBlank(c))
            collapsed += c;
        else if (!collapsed.empty() && collapsed.back() != ' ')
            collapsed += ' ';
    }
    return collapsed;
}

}  // namespace pw
