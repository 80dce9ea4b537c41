// The search engine over the index in parts: the head at open, then per
// query the term blocks and postings of its terms, and the kept text of the
// best pages for their snippets. Ranked by BM25F over title, headings and
// body, with boosts for words that stand together and in the title, and
// priors that put pages of links and repeated text files lower.
#include "format/BookSearch.h"

#include "format/Bytes.h"
#include "format/SearchCoding.h"
#include "format/SearchPartsLayout.h"
#include "format/SearchQuery.h"
#include "format/SearchSnippet.h"
#include "format/SearchSuggest.h"
#include "format/SearchTerms.h"
#include "format/TextFold.h"
#include "format/Utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

namespace pw {

namespace {

// BM25F: per field its weight and length normalisation.
constexpr double K1 = 1.2;
// Headings (and anchor names) are normalised by length only a little: a
// reference page names each thing it defines. The body half: a long page
// that covers a subject says its words often, and at 0.75 a short page that
// names them once in passing ranked above it (2 more of 56 SQLite questions).
constexpr std::array<double, FieldCount> FieldWeight = {5.0, 4.0, 1.0};
constexpr std::array<double, FieldCount> FieldB = {0.6, 0.25, 0.5};
// A longer word that a query word starts counts this much of the word itself.
constexpr double PrefixWeight = 0.2;
// A page that holds every query word itself, not only longer words.
constexpr double WholeWordsBoost = 1.5;
// The most longer words a query word stands for (the most frequent first),
// and the term blocks read to find them.
constexpr std::size_t MostExpansions = 24;
constexpr std::size_t MostPrefixBlocks = 8;
// Words found side by side in the query's order: the page's score times
// 1 + NearBoost; further apart, less.
constexpr double NearBoost = 0.6;
// Pages whose text is mostly link text: from this share on, the score falls
// linearly to LinkPageFloor times itself at a page of links alone.
constexpr double LinkShareFree = 0.4;
constexpr double LinkPageFloor = 0.25;
// A page with an anchor of the name the query spells (the words joined by
// dots: "os path join" and "os.path.join" name "#os.path.join"): it
// defines what the reader asks for; less when the name is the last part of
// its anchor ("#.join" of "#os.path.join").
constexpr double AnchorBoost = 2.5;
constexpr double AnchorPartBoost = 1.5;
// A title whose first part (before " — ", " - ", ": ") is the query.
constexpr double TitleIsQueryBoost = 3.0;
// A text file that repeats a page.
constexpr double DuplicateFactor = 0.2;
// Hits that get a snippet (their text is read).
constexpr std::size_t SnippetHits = 10;
// Blocks kept in memory between queries.
constexpr std::size_t CacheBytes = 8 << 20;
constexpr std::size_t PlainTextSnippetBytes = 64 << 10;

struct HeadPage {
    std::string_view path, title;
    std::size_t keptTitle = 0;
    std::array<std::uint32_t, FieldCount> lengths{};
    std::uint8_t flags = 0, linkShare = 0;
    std::uint32_t duplicateOf = 0;
};

struct TermEntry {
    std::string term;
    std::size_t pages = 0, block = 0, offset = 0, length = 0;
};

// What one query term does on a page.
struct PageMatch {
    std::array<double, FieldCount> counts{};
    bool whole = false;  // the word itself, not only longer words
    std::vector<std::uint32_t> positions;
};

struct TermMatch {
    std::string term;
    std::size_t group = 0;
    std::unordered_map<std::uint32_t, PageMatch> pages;
};

using Block = std::shared_ptr<const std::vector<std::uint8_t>>;

class PartsSearch final : public BookSearch {
public:
    PartsSearch(std::shared_ptr<const SearchPartSource> source, std::vector<std::uint8_t> head)
        : m_source(std::move(source)), m_head(std::move(head))
    {}

    bool ReadHead(std::string& error);
    SearchResults Find(std::string_view query, std::size_t limit) const override;
    std::vector<SearchSuggestion> Suggest(std::string_view typed, std::size_t limit) const override
    {
        return SuggestTitles(m_titles, typed, limit);
    }

private:
    bool ReadBlock(const std::string& name, Block& block, std::string& error) const;
    bool LookUp(const QueryTerm& term, std::vector<TermEntry>& exact, std::vector<TermEntry>& longer,
                std::string& error) const;
    bool AddPostings(const TermEntry& entry, double weight, TermMatch& match, std::string& error) const;
    bool MatchTerm(const QueryTerm& term, std::vector<TermMatch>& matches, std::string& error) const;
    double Score(std::uint32_t page, const std::vector<TermMatch>& matches, const SearchQueryTerms& query,
                 bool& inTitle) const;
    std::vector<double> DefiningPages(const SearchQueryTerms& query) const;
    double Nearness(std::uint32_t page, const std::vector<TermMatch>& matches) const;
    bool QuotedGroupsHold(std::uint32_t page, const std::vector<TermMatch>& matches,
                          const SearchQueryTerms& query) const;
    void AddSnippet(SearchHit& hit, std::uint32_t page, const std::vector<TermMatch>& matches) const;
    std::string KeptText(std::uint32_t page) const;

    std::shared_ptr<const SearchPartSource> m_source;
    std::vector<std::uint8_t> m_head;
    std::vector<HeadPage> m_pages;
    std::vector<SuggestedTitle> m_titles;
    std::array<double, FieldCount> m_meanLength{};
    std::vector<std::string_view> m_termBlockFirst;
    std::size_t m_postingsBlocks = 0;
    std::vector<std::uint32_t> m_textBlockFirst;
    std::uint32_t m_version = SearchHeadVersion;
    std::size_t m_positionsKept = SearchPositionsKept;
    std::unordered_multimap<std::uint32_t, std::uint32_t> m_repeats;  // original page, a text file repeating it

    mutable std::mutex m_cacheLock;
    mutable std::map<std::string, Block> m_cache;
    mutable std::size_t m_cachedBytes = 0;
};

bool PartsSearch::ReadHead(std::string& error)
{
    SearchBlockReader head(SearchHeadName, m_head, error);
    if (m_head.size() < 16 || std::memcmp(m_head.data(), SearchHeadMagic, sizeof SearchHeadMagic) != 0)
        return head.Fail("it does not start with \"PWSH\"");
    m_version = LoadLittleEndian<std::uint32_t>(m_head.data() + 4);
    if (m_version < SearchHeadFirstVersion || m_version > SearchHeadVersion)
        return head.Fail("version " + std::to_string(m_version) + " is not known (expected "
                         + std::to_string(SearchHeadFirstVersion) + " to " + std::to_string(SearchHeadVersion) + ")");
    m_positionsKept = m_version == SearchHeadFirstVersion ? SearchPositionsKeptFirstVersion : SearchPositionsKept;
    std::string_view fixed;
    head.Bytes(16, fixed, "the header");
    const std::uint32_t pageCount = LoadLittleEndian<std::uint32_t>(m_head.data() + 8);
    // The smallest page record: two empty texts, six one-byte numbers, two flags.
    constexpr std::size_t MinPageRecord = 10;
    if (pageCount > head.Left() / MinPageRecord)
        return head.Fail(std::to_string(pageCount) + " pages cannot fit in " + std::to_string(head.Left()) + " bytes");
    std::array<std::uint64_t, FieldCount> totals{};
    for (std::uint64_t& total : totals)
        head.Varint(total, "a field's word count");
    m_pages.resize(pageCount);
    for (HeadPage& page : m_pages) {
        head.SizedText(page.path, "a page's path");
        head.SizedText(page.title, "a page's title");
        head.Count(page.keptTitle, page.title.size(), "a page's kept title length");
        for (std::uint32_t& length : page.lengths) {
            std::size_t read = 0;
            head.Count(read, std::numeric_limits<std::uint32_t>::max(), "a page's field length");
            length = std::uint32_t(read);
        }
        head.Byte(page.flags, "a page's flags");
        head.Byte(page.linkShare, "a page's link share");
        std::size_t duplicateOf = 0;
        head.Count(duplicateOf, pageCount, "a page's original");
        page.duplicateOf = std::uint32_t(duplicateOf);
        if (head.Failed())
            return false;
    }
    // Since version 2 a repeating text file shares its original's postings.
    if (m_version > SearchHeadFirstVersion) {
        for (std::uint32_t page = 0; page < pageCount; ++page) {
            if (m_pages[page].duplicateOf != 0)
                m_repeats.emplace(m_pages[page].duplicateOf - 1, page);
        }
    }
    std::size_t termBlocks = 0, textBlocks = 0;
    head.Count(termBlocks, head.Left(), "the term block count");
    m_termBlockFirst.resize(termBlocks);
    for (std::string_view& first : m_termBlockFirst)
        head.SizedText(first, "a term block's first term");
    head.Count(m_postingsBlocks, std::numeric_limits<std::uint32_t>::max(), "the postings block count");
    head.Count(textBlocks, head.Left(), "the text block count");
    m_textBlockFirst.resize(textBlocks);
    for (std::uint32_t& first : m_textBlockFirst) {
        std::size_t read = 0;
        head.Count(read, pageCount, "a text block's first page");
        first = std::uint32_t(read);
    }
    if (head.Failed())
        return false;
    if (!head.AtEnd())
        return head.Fail(std::to_string(head.Left()) + " bytes follow the text blocks");
    if (!std::is_sorted(m_termBlockFirst.begin(), m_termBlockFirst.end())
        || !std::is_sorted(m_textBlockFirst.begin(), m_textBlockFirst.end()))
        return head.Fail("the block tables are not in order");
    for (std::size_t field = 0; field < FieldCount; ++field)
        m_meanLength[field] = pageCount > 0 ? std::max(1.0, double(totals[field]) / pageCount) : 1.0;
    for (const HeadPage& page : m_pages) {
        if (!(page.flags & PlainTextPage))
            m_titles.push_back(TitleForSuggestions(page.title.substr(0, page.keptTitle), page.path));
    }
    return true;
}

bool PartsSearch::ReadBlock(const std::string& name, Block& block, std::string& error) const
{
    {
        const std::lock_guard lock(m_cacheLock);
        if (const auto cached = m_cache.find(name); cached != m_cache.end()) {
            block = cached->second;
            return true;
        }
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    if (!m_source->ReadPart(name, *bytes, error)) {
        if (error.empty())
            error = "The search index has no entry \"" + name + "\"";
        return false;
    }
    block = bytes;
    const std::lock_guard lock(m_cacheLock);
    if (m_cachedBytes + bytes->size() > CacheBytes) {
        m_cache.clear();
        m_cachedBytes = 0;
    }
    m_cachedBytes += bytes->size();
    m_cache.emplace(name, block);
    return true;
}

// The exact term and, for a prefix, the longer terms it starts (the most
// frequent MostExpansions), read from the term blocks that can hold them.
bool PartsSearch::LookUp(const QueryTerm& query, std::vector<TermEntry>& exact, std::vector<TermEntry>& longer,
                         std::string& error) const
{
    if (m_termBlockFirst.empty())
        return true;
    const std::string_view term = query.term;
    const auto after = std::upper_bound(m_termBlockFirst.begin(), m_termBlockFirst.end(), term);
    std::size_t block = after == m_termBlockFirst.begin() ? 0 : std::size_t(after - m_termBlockFirst.begin() - 1);
    for (std::size_t read = 0; block < m_termBlockFirst.size() && read < MostPrefixBlocks; ++block, ++read) {
        if (read > 0 && !(query.prefix && m_termBlockFirst[block].starts_with(term)))
            break;
        Block bytes;
        const std::string name = SearchBlockName(SearchTermsName, block);
        if (!ReadBlock(name, bytes, error))
            return false;
        SearchBlockReader reader(name, *bytes, error);
        std::size_t count = 0, offset = 0, postingsBlock = 0;
        reader.Count(count, bytes->size(), "the term count");
        if (m_version > SearchHeadFirstVersion)
            reader.Count(offset, std::numeric_limits<std::uint32_t>::max(), "the first postings offset");
        std::string current;
        bool past = false;
        for (std::size_t i = 0; i < count && !past; ++i) {
            std::size_t shared = 0;
            std::string_view suffix;
            TermEntry entry;
            reader.Count(shared, current.size(), "a term's shared length");
            reader.SizedText(suffix, "a term");
            reader.Count(entry.pages, m_pages.size(), "a term's page count");
            reader.Count(entry.block, m_postingsBlocks, "a term's postings block");
            if (m_version == SearchHeadFirstVersion)
                reader.Count(entry.offset, std::numeric_limits<std::uint32_t>::max(), "a term's postings offset");
            reader.Count(entry.length, std::numeric_limits<std::uint32_t>::max(), "a term's postings length");
            if (reader.Failed())
                return false;
            if (m_version > SearchHeadFirstVersion) {
                // A term's postings follow the previous term's in its block.
                if (i > 0 && entry.block != postingsBlock)
                    offset = 0;
                postingsBlock = entry.block;
                entry.offset = offset;
                offset += entry.length;
            }
            current.resize(shared);
            current += suffix;
            if (current == term) {
                entry.term = current;
                exact.push_back(std::move(entry));
            } else if (query.prefix && std::string_view(current).starts_with(term)) {
                entry.term = current;
                longer.push_back(std::move(entry));
            } else if (current > term) {
                past = true;
            }
        }
        if (past)
            break;
    }
    std::sort(longer.begin(), longer.end(), [](const TermEntry& a, const TermEntry& b) { return a.pages > b.pages; });
    if (longer.size() > MostExpansions)
        longer.resize(MostExpansions);
    return true;
}

bool PartsSearch::AddPostings(const TermEntry& entry, double weight, TermMatch& match, std::string& error) const
{
    Block bytes;
    const std::string name = SearchBlockName(SearchPostingsName, entry.block);
    if (!ReadBlock(name, bytes, error))
        return false;
    if (entry.offset > bytes->size() || entry.length > bytes->size() - entry.offset) {
        error = "The search index entry \"" + name + "\" is damaged: the postings of \"" + entry.term
                + "\" pass its end";
        return false;
    }
    const std::vector<std::uint8_t> list(bytes->begin() + std::ptrdiff_t(entry.offset),
                                         bytes->begin() + std::ptrdiff_t(entry.offset + entry.length));
    SearchBlockReader reader(name + " (\"" + entry.term + "\")", list, error);
    std::int64_t page = -1;
    for (std::size_t i = 0; i < entry.pages; ++i) {
        std::size_t gap = 0, body = 0, inTitle = 0, inHeadings = 0;
        reader.Count(gap, m_pages.size(), "a page gap");
        page += std::int64_t(gap) + 1;
        if (page >= std::int64_t(m_pages.size()))
            return reader.Fail("a page number passes the page count");
        std::uint64_t counts = 0;
        reader.Varint(counts, "a page's counts");
        body = std::size_t(counts >> 2);
        if (counts & 2)
            reader.Count(inTitle, std::numeric_limits<std::uint32_t>::max(), "a title count");
        if (counts & 1)
            reader.Count(inHeadings, std::numeric_limits<std::uint32_t>::max(), "a headings count");
        const auto count = [&](std::uint32_t at) -> PageMatch& {
            PageMatch& found = match.pages[at];
            found.whole = found.whole || weight == 1.0;
            found.counts[TitleField] += weight * double(inTitle);
            found.counts[HeadingsField] += weight * double(inHeadings);
            found.counts[BodyField] += weight * double(body);
            return found;
        };
        PageMatch& found = count(std::uint32_t(page));
        for (auto [at, end] = m_repeats.equal_range(std::uint32_t(page)); at != end; ++at)
            count(at->second);
        std::uint64_t position = 0;
        const std::size_t kept = m_pages[std::size_t(page)].duplicateOf == 0 ? std::min(body, m_positionsKept) : 0;
        for (std::size_t k = 0; k < kept; ++k) {
            std::uint64_t delta = 0;
            reader.Varint(delta, "a position");
            position += delta;
            found.positions.push_back(std::uint32_t(position));
        }
        if (reader.Failed())
            return false;
    }
    if (!reader.AtEnd())
        return reader.Fail("bytes follow the last page");
    return true;
}

// The pages of one query term: the word itself, the longer words it starts,
// and, for an identifier no page holds whole, its parts side by side.
bool PartsSearch::MatchTerm(const QueryTerm& term, std::vector<TermMatch>& matches, std::string& error) const
{
    std::vector<TermEntry> exact, longer;
    if (!LookUp(term, exact, longer, error))
        return false;
    if (exact.empty() && longer.empty()) {
        const std::vector<std::string_view> parts = IdentifierParts(term.term);
        if (parts.size() < 2) {
            matches.push_back({term.term, term.group, {}});
            return true;
        }
        for (std::string_view part : parts) {
            if (!MatchTerm({std::string(part), false, term.group}, matches, error))
                return false;
        }
        return true;
    }
    TermMatch& match = matches.emplace_back(TermMatch{term.term, term.group, {}});
    for (const TermEntry& entry : exact) {
        if (!AddPostings(entry, 1.0, match, error))
            return false;
    }
    for (const TermEntry& entry : longer) {
        if (!AddPostings(entry, PrefixWeight, match, error))
            return false;
    }
    for (auto& [page, found] : match.pages)
        std::sort(found.positions.begin(), found.positions.end());
    return true;
}

// The smallest span of body positions that holds every term: 1 + NearBoost
// when the terms stand side by side in order, less as they stand apart.
double PartsSearch::Nearness(std::uint32_t page, const std::vector<TermMatch>& matches) const
{
    if (matches.size() < 2)
        return 1;
    std::vector<const std::vector<std::uint32_t>*> lists;
    for (const TermMatch& match : matches) {
        const std::vector<std::uint32_t>& positions = match.pages.at(page).positions;
        if (positions.empty())
            return 1;
        lists.push_back(&positions);
    }
    const std::size_t n = lists.size();
    for (std::uint32_t start : *lists[0]) {
        bool inOrder = true;
        for (std::size_t k = 1; k < n && inOrder; ++k)
            inOrder = std::binary_search(lists[k]->begin(), lists[k]->end(), std::uint32_t(start + k));
        if (inOrder)
            return 1 + NearBoost;
    }
    std::vector<std::size_t> at(n, 0);
    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    while (true) {
        std::uint32_t low = std::numeric_limits<std::uint32_t>::max(), high = 0;
        std::size_t lowest = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t p = (*lists[k])[at[k]];
            if (p < low) {
                low = p;
                lowest = k;
            }
            high = std::max(high, p);
        }
        best = std::min(best, high - low + 1);
        if (++at[lowest] == lists[lowest]->size())
            break;
    }
    const double span = double(best);
    return span <= 4.0 * double(n) ? 1 + NearBoost * 0.5 * double(n - 1) / std::max(1.0, span - 1) : 1;
}

// A quoted phrase holds on a page where its words stand side by side, or
// where not every place of its words is kept (it may stand further on).
bool PartsSearch::QuotedGroupsHold(std::uint32_t page, const std::vector<TermMatch>& matches,
                                   const SearchQueryTerms& query) const
{
    for (std::size_t group = 0; group < query.groups; ++group) {
        if (!query.quoted[group])
            continue;
        std::vector<const TermMatch*> words;
        for (const TermMatch& match : matches) {
            if (match.group == group)
                words.push_back(&match);
        }
        if (words.size() < 2)
            continue;
        // Title words have no positions; heading words are also the body's.
        bool complete = true;
        for (const TermMatch* word : words) {
            const PageMatch& found = word->pages.at(page);
            complete = complete && found.counts[BodyField] <= double(m_positionsKept) && found.counts[TitleField] == 0
                       && m_pages[page].duplicateOf == 0;
        }
        if (!complete)
            continue;
        bool together = false;
        for (std::uint32_t start : words[0]->pages.at(page).positions) {
            bool inOrder = true;
            for (std::size_t k = 1; k < words.size() && inOrder; ++k) {
                const std::vector<std::uint32_t>& next = words[k]->pages.at(page).positions;
                inOrder = std::binary_search(next.begin(), next.end(), std::uint32_t(start + k));
            }
            together = together || inOrder;
        }
        if (!together)
            return false;
    }
    return true;
}

double PartsSearch::Score(std::uint32_t page, const std::vector<TermMatch>& matches, const SearchQueryTerms& query,
                          bool& inTitle) const
{
    const HeadPage& record = m_pages[page];
    const double pageCount = double(m_pages.size());
    double score = 0, titled = 0;
    bool whole = true;
    for (const TermMatch& match : matches) {
        const PageMatch& found = match.pages.at(page);
        double weighted = 0;
        for (std::size_t field = 0; field < FieldCount; ++field) {
            const double norm = 1 - FieldB[field] + FieldB[field] * record.lengths[field] / m_meanLength[field];
            weighted += FieldWeight[field] * found.counts[field] / std::max(norm, 0.1);
        }
        const double pages = double(match.pages.size());
        const double idf = std::log(1 + (pageCount - pages + 0.5) / (pages + 0.5));
        score += idf * weighted / (K1 + weighted);
        titled += std::min(1.0, found.counts[TitleField]);
        whole = whole && found.whole;
    }
    inTitle = titled == double(matches.size());
    if (whole)
        score *= WholeWordsBoost;
    // Of several words, those the title holds; one word in the title counts
    // through its field weight alone.
    if (matches.size() > 1) {
        const double coverage = titled / double(matches.size());
        score *= 1 + coverage * coverage;
    }
    // A title whose first part is the query itself.
    std::string_view title = record.title.substr(0, record.keptTitle);
    for (std::string_view separator : {" \u2014 ", " \u2013 ", " - ", ": "})
        title = title.substr(0, title.find(separator));
    // The folded title outlives the loop: the words are views into it.
    const std::string foldedTitle = FoldText(title);
    std::string words;
    for (std::string_view word : SplitFoldedWords(foldedTitle))
        words.append(word).push_back(' ');
    std::string asked;
    for (const QueryTerm& term : query.terms)
        asked.append(term.term).push_back(' ');
    if (words == asked)
        score *= TitleIsQueryBoost;
    score *= Nearness(page, matches);
    const double linkShare = record.linkShare / 255.0;
    if (linkShare > LinkShareFree)
        score *= 1 - (1 - LinkPageFloor) * (linkShare - LinkShareFree) / (1 - LinkShareFree);
    if (record.duplicateOf != 0)
        score *= DuplicateFactor;
    return score;
}

std::string PartsSearch::KeptText(std::uint32_t page) const
{
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (m_pages[page].flags & PlainTextPage) {
        if (!m_source->ReadFile(m_pages[page].path, bytes, error))
            return {};
        std::string text(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), PlainTextSnippetBytes)));
        while (!text.empty() && (std::uint8_t(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty() && std::uint8_t(text.back()) >= 0xC0)
            text.pop_back();
        if (FirstInvalidUtf8(text) != std::string_view::npos)
            return {};
        text = CollapseBlanks(text);
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    const auto after = std::upper_bound(m_textBlockFirst.begin(), m_textBlockFirst.end(), page);
    if (after == m_textBlockFirst.begin())
        return {};
    const std::size_t block = std::size_t(after - m_textBlockFirst.begin() - 1);
    Block stored;
    const std::string name = SearchBlockName(SearchTextName, block);
    if (!ReadBlock(name, stored, error))
        return {};
    SearchBlockReader reader(name, *stored, error);
    std::size_t count = 0;
    reader.Count(count, stored->size(), "the page count");
    for (std::size_t i = 0; i < count && !reader.Failed(); ++i) {
        std::size_t which = 0;
        std::string_view text;
        reader.Count(which, m_pages.size(), "a page number");
        reader.SizedText(text, "a page's text");
        if (which == page && !reader.Failed())
            return std::string(text);
    }
    return {};
}

// The snippet: around the first place of the rarest query word in the
// page's kept text, else the text's opening.
void PartsSearch::AddSnippet(SearchHit& hit, std::uint32_t page, const std::vector<TermMatch>& matches) const
{
    const std::string text = KeptText(page);
    if (text.empty())
        return;
    std::vector<SearchTerm> terms;
    for (const TermMatch& match : matches)
        terms.push_back({match.term, false});
    std::vector<const TermMatch*> rarest;
    for (const TermMatch& match : matches)
        rarest.push_back(&match);
    std::sort(rarest.begin(), rarest.end(),
              [](const TermMatch* a, const TermMatch* b) { return a->pages.size() < b->pages.size(); });
    const std::string folded = FoldText(text);
    std::size_t first = std::string::npos;
    for (const TermMatch* match : rarest) {
        ForEachMatch(folded, SearchTerm{match->term, false}, [&](std::size_t at) { first = std::min(first, at); });
        if (first != std::string::npos)
            break;
    }
    Snippet snippet = SnippetAround(text, first == std::string::npos ? 0 : OriginalOffset(text, first), terms);
    hit.snippet = std::move(snippet.text);
    hit.marks = std::move(snippet.marks);
}

// Per page, its boost for an anchor named as the query's words joined by
// dots, or for one ending in that name.
std::vector<double> PartsSearch::DefiningPages(const SearchQueryTerms& query) const
{
    std::vector<double> boost(m_pages.size(), 1.0);
    std::string name;
    for (const QueryTerm& term : query.terms)
        name.append(term.term).push_back('.');
    if (name.empty())
        return boost;
    name.pop_back();
    const auto boostPages = [&](const std::string& term, double factor) {
        std::vector<TermEntry> exact, longer;
        std::string error;
        TermMatch match;
        if (!LookUp({term, false, 0}, exact, longer, error) || exact.empty()
            || !AddPostings(exact.front(), 1.0, match, error))
            return;
        for (const auto& [page, found] : match.pages)
            boost[page] = std::max(boost[page], factor);
    };
    boostPages(std::string(1, SearchAnchorMark) + name, AnchorBoost);
    if (name.find('.') == std::string::npos)
        boostPages(std::string(1, SearchAnchorMark) + "." + name, AnchorPartBoost);
    return boost;
}

SearchResults PartsSearch::Find(std::string_view query, std::size_t limit) const
{
    SearchResults results;
    const SearchQueryTerms read = ReadSearchQuery(query);
    if (read.terms.empty() || m_pages.empty())
        return results;
    std::vector<TermMatch> matches;
    std::string error;
    for (const QueryTerm& term : read.terms) {
        if (!MatchTerm(term, matches, error))
            return results;  // a damaged block finds nothing; opening the book names the damage
    }
    const auto fewest = std::min_element(matches.begin(), matches.end(), [](const TermMatch& a, const TermMatch& b) {
        return a.pages.size() < b.pages.size();
    });
    struct Ranked {
        std::uint32_t page;
        bool inTitle;
        double score;
    };
    const std::vector<double> defining = DefiningPages(read);
    std::vector<Ranked> ranked;
    for (const auto& [page, found] : fewest->pages) {
        const bool everywhere = std::all_of(matches.begin(), matches.end(),
                                            [&, page = page](const TermMatch& m) { return m.pages.count(page) > 0; });
        if (!everywhere || !QuotedGroupsHold(page, matches, read))
            continue;
        bool inTitle = false;
        const double score = Score(page, matches, read, inTitle) * defining[page];
        ranked.push_back({page, inTitle, score});
    }
    results.total = ranked.size();
    const std::size_t shown = std::min(limit, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(shown), ranked.end(),
                      [](const Ranked& a, const Ranked& b) {
                          if (a.score != b.score)
                              return a.score > b.score;
                          return a.page < b.page;
                      });
    for (std::size_t i = 0; i < shown; ++i) {
        const HeadPage& page = m_pages[ranked[i].page];
        SearchHit hit;
        hit.path = page.path;
        hit.title = page.title;
        hit.titleMatch = ranked[i].inTitle;
        hit.score = ranked[i].score;
        if (i < SnippetHits)
            AddSnippet(hit, ranked[i].page, matches);
        results.hits.push_back(std::move(hit));
    }
    return results;
}

}  // namespace

std::unique_ptr<BookSearch> OpenPartsSearch(std::shared_ptr<const SearchPartSource> source, std::string& error)
{
    error.clear();
    std::vector<std::uint8_t> head;
    if (!source->ReadPart(SearchHeadName, head, error))
        return nullptr;
    auto search = std::make_unique<PartsSearch>(std::move(source), std::move(head));
    if (!search->ReadHead(error))
        return nullptr;
    return search;
}

}  // namespace pw
