// Writing the search index in parts: the head with every page's record and
// the table of the term blocks, the term blocks, the postings and the text
// kept for snippets. Its layout is in docs/FORMATS.md, "Search index in parts".
#pragma once

#include "format/SearchPartsLayout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

// One entry of the index, named and in plain bytes.
struct SearchPart {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// What the index takes of a page; texts in UTF-8.
struct SearchPageText {
    std::string_view path;  // entry name
    std::string_view title;
    std::string_view headings;  // the headings' text, also in the body
    std::string_view anchors;  // names of the page's parts (id attributes), separated by blanks
    std::string_view body;
    double linkShare = 0;  // of the body's text, the part that is link text (0..1)
    bool plainText = false;  // a text file, not a page: its text is read from the file for snippets
};

// Splits UTF-8 text into words at Unicode word boundaries and answers them
// folded (TextFold.h), in order; the compile brings one (ICU's).
using SearchWordSplitter =
    std::function<void(std::string_view utf8, const std::function<void(std::string_view)>& word)>;

// A term's text and its hash (std::hash of the text), as term tables look
// it up: the hash is computed once, where the term is first counted.
struct SearchTermKey {
    std::string_view text;
    std::size_t hash;
    bool operator==(const SearchTermKey& other) const { return text == other.text; }
};

// The terms of one field of a page, each once, in the order first met, with
// its count and first positions: counted apart from the writer, so that a
// caller counts pages on other threads and the writer looks up each term of
// a page once.
struct SearchFieldTerms {
    struct Term {
        std::uint32_t start, size;  // of its text in `chars`
        std::size_t hash;
        std::uint32_t count;
        std::array<std::uint32_t, SearchPositionsKept> positions;  // the first ones, ascending
    };
    SearchTermKey KeyOf(const Term& term) const
    {
        return {std::string_view(chars).substr(term.start, term.size), term.hash};
    }

    std::string chars;
    std::vector<Term> terms;
};

// A page's words counted: the terms of its body (with positions), of its
// headings and of its anchor names, the number of words of each field, and
// the min-hash sketch of its body's words.
struct SearchPageWords {
    SearchFieldTerms body, headings, anchors;
    std::uint32_t bodyWords = 0, headingWords = 0;
    std::vector<std::uint64_t> sketch;
};

// Splits a page's words with `split`; reentrant when `split` is.
SearchPageWords SplitSearchPage(const SearchWordSplitter& split, const SearchPageText& page);

// Collects pages in book order. Text blocks are closed as the pages come
// (TakeParts); the rest is written by Finish. Not thread-safe.
class SearchPartsWriter {
public:
    explicit SearchPartsWriter(SearchWordSplitter split);

    void AddPage(const SearchPageText& page);
    // The same with the page's words split before (SplitSearchPage).
    void AddPage(const SearchPageText& page, const SearchPageWords& words);
    std::size_t PageCount() const { return m_pages.size(); }

    // The text blocks closed since the last call, to be stored now.
    std::vector<SearchPart> TakeParts();
    // The remaining entries: the last text block, the postings, the term
    // blocks and the head. The writer is used up.
    std::vector<SearchPart> Finish() &&;

private:
    struct Posting {
        std::uint32_t page;
        std::array<std::uint32_t, FieldCount> counts;
        std::uint32_t firstPosition;  // into m_positions
        std::uint8_t positions;
    };
    struct Page {
        std::string path, title;
        std::size_t keptTitle = 0;  // bytes of the title before a tail most titles share
        std::array<std::uint32_t, FieldCount> lengths{};
        std::uint8_t flags = 0;
        std::uint8_t linkShare = 0;
        std::uint32_t duplicateOf = 0;  // page + 1; 0 for none
        std::vector<std::uint64_t> sketch;  // min-hashes of the body's words
    };

    // A slot of the term table: the term's id + 1 (0: free) and the high
    // half of its hash.
    struct TermSlot {
        std::uint32_t idPlusOne = 0;
        std::uint32_t hashHigh = 0;
    };

    std::uint32_t TermId(const SearchTermKey& key);
    void GrowTermSlots();
    Posting& PostingOf(std::uint32_t term, std::uint32_t page);
    void AddBody(std::uint32_t page, const SearchFieldTerms& body);
    void AddCounts(std::uint32_t page, SearchField field, const SearchFieldTerms& terms);
    void AddToTextBlock(std::uint32_t page, std::string_view body);
    void CloseTextBlock();
    void IndexTitles();
    void FindDuplicates();
    bool SharedWithOriginal(std::uint32_t term, std::uint32_t page) const;
    void WriteTermsAndPostings(std::vector<SearchPart>& parts);
    SearchPart Head() const;

    SearchWordSplitter m_split;
    std::vector<Page> m_pages;
    // Terms by id, their ids, and each one's postings in page order.
    std::vector<std::string> m_terms;
    std::vector<std::size_t> m_termHashes;
    // Term ids by hash, open addressing, at most half full: a look-up reads
    // one slot and the term's text, where std::unordered_map read a bucket,
    // a node and the text (a fifth of the appending thread's time).
    std::vector<TermSlot> m_termSlots;
    std::vector<std::vector<Posting>> m_postings;
    std::vector<std::uint32_t> m_positions;
    std::vector<SearchPart> m_closed;
    std::vector<std::uint8_t> m_textBlock;
    std::size_t m_textBlockPages = 0;
    std::vector<std::uint32_t> m_textBlockFirst;  // first page of each text block
    std::vector<std::string> m_termBlockFirst;
    std::size_t m_postingsBlocks = 0;
    std::array<std::uint64_t, FieldCount> m_totals{};
};

}  // namespace pw
