// The terms of the search index: what a word is indexed under, and a
// reader's query read as the same terms. The compile splits text into words
// (Unicode word boundaries) and hands them here folded; the query is split by
// the same rules for the characters a query holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

// Numbers the terms of a run of folded words. A word is its own term; a word
// joined by '.' or '_' (an identifier: "os.path", "__init__") is also
// indexed by each part, at the positions after it; a run of characters of a
// script written without blanks (CJK, Thai ...) by its character pairs, and
// each character alone, one position a character, across word breaks.
class TermSequence {
public:
    // Told each term and its position.
    using Sink = std::function<void(std::string_view term, std::uint32_t position)>;
    explicit TermSequence(Sink sink) : m_sink(std::move(sink)) {}

    void AddWord(std::string_view folded);
    // Ends a run of unspaced script (as a word of another script does).
    void Break();
    std::uint32_t Positions() const { return m_position; }

private:
    void AddUnspaced(char32_t c, std::string_view utf8);

    Sink m_sink;
    std::uint32_t m_position = 0;
    std::string m_previous;  // the last unspaced character of the run, UTF-8
};

// The parts of an identifier ("os", "path" of "os.path"); empty for a word
// that is not joined by '.' or '_'.
std::vector<std::string_view> IdentifierParts(std::string_view folded);

// Splits folded text into words: runs of word characters, with '.', ''' and
// ',' kept inside where word characters stand on both sides (as Unicode's
// word boundaries keep "os.path", "don't" and "1,000" whole).
std::vector<std::string_view> SplitFoldedWords(std::string_view folded);

// Folds UTF-8 text and tells its words as SplitFoldedWords finds them: the
// word splitter of an index built without ICU (tests, fuzzing).
void SplitWordsWithoutIcu(std::string_view utf8, const std::function<void(std::string_view)>& word);

// Runs of blanks as one blank (a trailing one kept).
std::string CollapseBlanks(std::string_view text);

// One word of a query: its term, and whether longer words starting with it
// may match.
struct QueryTerm {
    std::string term;
    bool prefix = true;
    std::size_t group = 0;  // terms of one group should stand side by side, in order
};

struct SearchQueryTerms {
    std::vector<QueryTerm> terms;
    std::size_t groups = 0;
    std::vector<bool> quoted;  // per group: a "quoted phrase", which must stand together
};

// Reads a query: words at blanks, "quoted phrases" (an unclosed quote runs
// to the end); each word folded and split as the compile splits text. A run
// of unspaced script becomes its character pairs (its one character, alone),
// which form a group as a phrase does. Repeated terms are left out.
SearchQueryTerms ReadSearchQuery(std::string_view query);

}  // namespace pw
