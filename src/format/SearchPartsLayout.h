// The entry names, header and limits of the search index stored in parts
// that a query reads by need. See docs/FORMATS.md, "Search index in parts".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pw {

// Entries, each stored as the packed files are, without extra data. The
// head is read when search opens; the numbered blocks ("SearchTerms.1" ...)
// only when a query needs them.
inline constexpr std::string_view SearchHeadName = "SearchHead";
inline constexpr std::string_view SearchTermsName = "SearchTerms";
inline constexpr std::string_view SearchPostingsName = "SearchPostings";
inline constexpr std::string_view SearchTextName = "SearchText";
inline constexpr std::string_view SearchSuggestName = "SearchSuggest";

inline constexpr char SearchHeadMagic[4] = {'P', 'W', 'S', 'H'};
// Version 2 leaves out what a reader can derive: the postings offset of all
// but a term block's first term, and the postings a text file that repeats a
// page shares with that page. Version 1 books keep opening.
inline constexpr std::uint32_t SearchHeadVersion = 2;
inline constexpr std::uint32_t SearchHeadFirstVersion = 1;

// The fields a term is counted in, in their order in a posting.
enum SearchField : std::size_t { TitleField, HeadingsField, BodyField, FieldCount };

// Page flags in the head.
inline constexpr std::uint8_t PlainTextPage = 1;

// A writer closes a block once its bytes reach these sizes: a look-up then
// inflates a few KB of terms, a page's text is read with few neighbours.
inline constexpr std::size_t SearchTermsBlockBytes = 8 << 10;
inline constexpr std::size_t SearchPostingsBlockBytes = 64 << 10;
inline constexpr std::size_t SearchTextBlockBytes = 32 << 10;
inline constexpr std::size_t SearchSuggestBlockBytes = 8 << 10;

// Positions kept per page and term: phrases and nearness are judged on the
// first ones, which keeps frequent words from filling the index. A text
// file that repeats a page keeps none. Version 1 kept 4.
inline constexpr std::size_t SearchPositionsKept = 4;
inline constexpr std::size_t SearchPositionsKeptFirstVersion = 4;
// Text kept per page for snippets, in bytes (cut on a code point start).
inline constexpr std::size_t SearchTextKeptBytes = 4 << 10;
// Anchor terms: an anchor name a page's part is reached by, folded, after
// this mark ("#os.path.join"), and the last part of a dotted one after the
// mark and a dot ("#.join"); a query that names one finds the page that
// defines it.
inline constexpr char SearchAnchorMark = '#';

// The longest term and suggestion key kept, in bytes.
inline constexpr std::size_t SearchTermMaxBytes = 64;

// "SearchTerms.3" for (SearchTermsName, 2): blocks count from 1 in names.
inline std::string SearchBlockName(std::string_view kind, std::size_t block)
{
    return std::string(kind) + "." + std::to_string(block + 1);
}

}  // namespace pw
