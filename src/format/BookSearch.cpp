// The search engine over a whole-text index (books before the index in
// parts), and the choice between the two: folded text held in memory,
// scanned per term, ranked by title hits and then BM25.
#include "format/BookSearch.h"

#include "format/SearchIndexParts.h"
#include "format/SearchIndexWriter.h"
#include "format/SearchQuery.h"
#include "format/SearchSnippet.h"
#include "format/SearchSuggest.h"
#include "format/TextFold.h"
#include "format/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pw {

namespace {

// BM25's usual constants; a title counts as much as this many bodies.
constexpr double K1 = 1.2;
// How strongly length counts: 0 would ignore it, 1 would apply it in full. At 0.75, one hit in a
// body of twice the mean length gives 2.2 / (1 + 1.2 * 1.75), about 0.71, against 1 at the mean
// length.
constexpr double B = 0.75;
constexpr double TitleWeight = 2.0;

// Folded bodies are joined with this byte between them; no term holds it.
constexpr char PageSeparator = '\n';

// The views borrow from the index bytes, so a Page is valid only while those bytes stay alive and
// unmoved.
struct Page {
    std::string_view path, title, text;  // into the index bytes
    std::string foldedTitle;
    std::size_t bodyStart = 0, bodyEnd = 0;  // of the folded body in the joined bodies
};

// What one term does on each page.
struct TermCounts {
    std::vector<std::uint32_t> inBody, inTitle;
    // Stays 0 on a page without a body match, so inBody has to be checked before it is used.
    std::vector<std::size_t> firstInBody;  // offset in the page's folded body
    std::size_t pagesWithTerm = 0;
};

// A cursor over the index bytes that stops at the first damage. m_at never passes the end, which
// is why subtracting it from the size cannot wrap. It holds references to the bytes and the error
// text, and both must outlive it.
class IndexReader {
public:
    IndexReader(const std::vector<std::uint8_t>& bytes, std::string& error) : m_bytes(bytes), m_error(error) {}

    bool UInt32(std::uint32_t& value, const char* field)
    {
        if (m_bytes.size() - m_at < 4)
            return Fail(std::string(field) + " is cut off");
        // Put together byte by byte, so the result does not depend on the machine's byte order: 2C
        // 01 00 00 reads as 300.
        value = std::uint32_t(m_bytes[m_at]) | std::uint32_t(m_bytes[m_at + 1]) << 8
                | std::uint32_t(m_bytes[m_at + 2]) << 16 | std::uint32_t(m_bytes[m_at + 3]) << 24;
        m_at += 4;
        return true;
    }

    bool Text(std::string_view& text, std::string field)
    {
        std::uint32_t length = 0;
        if (!UInt32(length, (field + " length").c_str()))
            return false;
        // Compared with what is left rather than by adding the length to m_at, so a huge damaged
        // length cannot overflow the test.
        if (m_bytes.size() - m_at < length)
            return Fail(field + " of " + std::to_string(length) + " bytes passes the end of the index");
        text = std::string_view(reinterpret_cast<const char*>(m_bytes.data()) + m_at, length);
        // m_at moves on only after this check, so the offset in a failure is where the text
        // starts, and the message adds the bad byte's place within it.
        if (const std::size_t bad = FirstInvalidUtf8(text); bad != std::string_view::npos)
            return Fail(field + " is not UTF-8 at its byte " + std::to_string(bad));
        m_at += length;
        return true;
    }

    // Returns false in every case, so a caller can report and leave in one statement.
    bool Fail(const std::string& what)
    {
        m_error = "The search index is damaged: " + what + " (offset " + std::to_string(m_at) + ")";
        return false;
    }

    std::size_t Offset() const { return m_at; }
    std::size_t Left() const { return m_bytes.size() - m_at; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::string& m_error;
    std::size_t m_at = 0;
};

// Read must succeed once before Find or Suggest. After that the members are only read, and the
// views in m_pages keep pointing into m_bytes.
class StoredSearch final : public BookSearch {
public:
    explicit StoredSearch(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    bool Read(std::string& error);
    SearchResults Find(std::string_view query, std::size_t limit) const override;
    std::vector<SearchSuggestion> Suggest(std::string_view typed, std::size_t limit) const override
    {
        return SuggestTitles(m_titles, typed, limit);
    }

private:
    TermCounts Count(const SearchTerm& term) const;
    double Score(std::size_t page, const std::vector<TermCounts>& counts) const;
    SearchHit HitOf(std::size_t page, const std::vector<SearchTerm>& terms,
                    const std::vector<TermCounts>& counts) const;

    std::vector<std::uint8_t> m_bytes;
    std::vector<Page> m_pages;
    std::string m_bodies;  // every folded body, joined by PageSeparator
    std::vector<SuggestedTitle> m_titles;
    double m_meanBody = 1, m_meanTitle = 1;
};

bool StoredSearch::Read(std::string& error)
{
    IndexReader reader(m_bytes, error);
    std::uint32_t magic = 0, version = 0, pageCount = 0;
    // The magic is read as a number only to prove that 4 bytes are there and to step past them;
    // the comparison then uses the raw bytes.
    if (!reader.UInt32(magic, "the magic")
        || std::memcmp(m_bytes.data(), SearchIndexMagic, sizeof SearchIndexMagic) != 0)
        return reader.Fail("it does not start with \"PWSI\"");
    if (!reader.UInt32(version, "the version") || !reader.UInt32(pageCount, "the page count"))
        return false;
    if (version != SearchIndexVersion)
        return reader.Fail("version " + std::to_string(version) + " is not known (expected "
                           + std::to_string(SearchIndexVersion) + ")");
    // Each page takes at least the minimum record size, so a count that cannot fit is refused
    // before it sizes the vector below.
    if (pageCount > reader.Left() / SearchIndexMinRecordSize)
        return reader.Fail(std::to_string(pageCount) + " pages cannot fit in " + std::to_string(reader.Left())
                           + " bytes");
    m_pages.resize(pageCount);
    double titleBytes = 0;
    for (std::uint32_t i = 0; i < pageCount; ++i) {
        Page& page = m_pages[i];
        const std::string which = "page " + std::to_string(i + 1) + ": its ";
        if (!reader.Text(page.path, which + "path") || !reader.Text(page.title, which + "title")
            || !reader.Text(page.text, which + "text"))
            return false;
        page.foldedTitle = FoldText(page.title);
        titleBytes += double(page.foldedTitle.size());
        // Bodies "ab" and "cd" join as "ab\ncd\n": the first page spans 0 to 2 and the second 3 to
        // 5. The end excludes the separator, so an empty body has equal start and end.
        page.bodyStart = m_bodies.size();
        m_bodies += FoldText(page.text);
        page.bodyEnd = m_bodies.size();
        m_bodies += PageSeparator;
    }
    if (reader.Left() > 0)
        return reader.Fail(std::to_string(reader.Left()) + " bytes follow the last page");
    for (const Page& page : m_pages)
        m_titles.push_back(TitleForSuggestions(page.title, page.path));
    if (pageCount > 0) {
        // One separator per page is taken off before averaging: 6 joined bytes over 2 pages give
        // (6 - 2) / 2 = 2. The floor of 1 keeps Bm25 from dividing by zero when every body or
        // title is empty.
        m_meanBody = std::max(1.0, double(m_bodies.size() - pageCount) / pageCount);
        m_meanTitle = std::max(1.0, titleBytes / pageCount);
    }
    return true;
}

TermCounts StoredSearch::Count(const SearchTerm& term) const
{
    TermCounts counts;
    counts.inBody.assign(m_pages.size(), 0);
    counts.inTitle.assign(m_pages.size(), 0);
    counts.firstInBody.assign(m_pages.size(), 0);
    std::size_t page = 0;
    // One scan covers all bodies. The page cursor only moves forward, so it depends on matches
    // arriving in ascending order. No term holds the separator, so no match spans two pages, and
    // the loop also steps over empty bodies.
    ForEachMatch(m_bodies, term, [&](std::size_t at) {
        while (at >= m_pages[page].bodyEnd)
            ++page;
        // Only the first match on a page stores its offset, made relative to that page's folded
        // body, as HitOf expects.
        if (counts.inBody[page]++ == 0)
            counts.firstInBody[page] = at - m_pages[page].bodyStart;
    });
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        ForEachMatch(m_pages[i].foldedTitle, term, [&](std::size_t) { ++counts.inTitle[i]; });
        // A page with the term in both body and title counts once, since Score needs the number of
        // pages and not of matches.
        if (counts.inBody[i] > 0 || counts.inTitle[i] > 0)
            ++counts.pagesWithTerm;
    }
    return counts;
}

double Bm25(double frequency, double length, double meanLength)
{
    // Repeats count for less and less: at the mean length 1 hit gives 1, 3 hits give 6.6 / 4.2,
    // about 1.57, and the value stays below K1 + 1 = 2.2. No hits give 0, so a missing body or
    // title match adds nothing.
    return frequency * (K1 + 1) / (frequency + K1 * (1 - B + B * length / meanLength));
}

double StoredSearch::Score(std::size_t page, const std::vector<TermCounts>& counts) const
{
    const double pages = double(m_pages.size());
    const double bodyLength = double(m_pages[page].bodyEnd - m_pages[page].bodyStart);
    const double titleLength = double(m_pages[page].foldedTitle.size());
    double score = 0;
    for (const TermCounts& term : counts) {
        const double df = double(term.pagesWithTerm);
        // Rare terms weigh more: of 10 pages, a term on 1 page gets log(1 + 9.5 / 1.5), about
        // 1.99, and one on all 10 about 0.05. The added 1 keeps the weight above zero even for a
        // term found on every page.
        const double idf = std::log(1 + (pages - df + 0.5) / (df + 0.5));
        score += idf
                 * (Bm25(term.inBody[page], bodyLength, m_meanBody)
                    + TitleWeight * Bm25(term.inTitle[page], titleLength, m_meanTitle));
    }
    return score;
}

SearchHit StoredSearch::HitOf(std::size_t page, const std::vector<SearchTerm>& terms,
                              const std::vector<TermCounts>& counts) const
{
    const Page& p = m_pages[page];
    SearchHit hit;
    hit.path = p.path;
    hit.title = p.title;
    std::size_t first = std::string_view::npos;
    // The earliest body match of any term decides where the snippet sits. The offset counts folded
    // bytes, so OriginalOffset turns it into one in the page's own text before the snippet is cut.
    for (const TermCounts& term : counts) {
        if (term.inBody[page] > 0)
            first = std::min(first, term.firstInBody[page]);
    }
    // A page found by its title alone shows its opening words.
    Snippet snippet = SnippetAround(p.text, first == std::string_view::npos ? 0 : OriginalOffset(p.text, first), terms);
    hit.snippet = std::move(snippet.text);
    hit.marks = std::move(snippet.marks);
    return hit;
}

SearchResults StoredSearch::Find(std::string_view query, std::size_t limit) const
{
    const std::vector<SearchTerm> terms = ParseSearchQuery(query);
    SearchResults results;
    // Without this return an empty query would match every page, because the test over its terms
    // below would have nothing to fail on.
    if (terms.empty() || m_pages.empty())
        return results;
    // Each term is counted over the whole book first, because Score needs its page total before
    // any page can be ranked. Results stay in locals, so concurrent calls share nothing that
    // changes.
    std::vector<TermCounts> counts;
    for (const SearchTerm& term : terms)
        counts.push_back(Count(term));

    struct Ranked {
        std::size_t page;
        bool titleMatch;
        double score;
    };
    std::vector<Ranked> ranked;
    for (std::size_t page = 0; page < m_pages.size(); ++page) {
        bool everywhere = true, inTitle = true;
        for (const TermCounts& term : counts) {
            // Terms may be spread over body and title: one found only in the title and another
            // only in the body still make a hit. The title match is stricter and wants every term
            // in the title.
            everywhere = everywhere && (term.inBody[page] > 0 || term.inTitle[page] > 0);
            inTitle = inTitle && term.inTitle[page] > 0;
        }
        if (everywhere)
            ranked.push_back({page, inTitle, Score(page, counts)});
    }
    // Taken before the limit applies, so the total can exceed the number of hits returned.
    results.total = ranked.size();
    const std::size_t shown = std::min(limit, ranked.size());
    // Only the shown front is put in order. Pages with all terms in the title come before any
    // others, whatever their score; the page number settles equal scores, so the same query gives
    // the same order.
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(shown), ranked.end(),
                      [](const Ranked& a, const Ranked& b) {
                          if (a.titleMatch != b.titleMatch)
                              return a.titleMatch;
                          if (a.score != b.score)
                              return a.score > b.score;
                          return a.page < b.page;
                      });
    for (std::size_t i = 0; i < shown; ++i) {
        // Snippets are built only for the hits shown, not for every page that matched.
        SearchHit hit = HitOf(ranked[i].page, terms, counts);
        hit.titleMatch = ranked[i].titleMatch;
        hit.score = ranked[i].score;
        results.hits.push_back(std::move(hit));
    }
    return results;
}

// The parts of a whole-text index, read until the next name is missing.
bool ReadWholeTextParts(const SearchPartSource& source, std::vector<std::vector<std::uint8_t>>& parts,
                        std::string& error)
{
    while (true) {
        std::vector<std::uint8_t> part;
        // A missing name ends the list and is success; a damaged part sets the error and is
        // failure. The two are told apart by the error text alone, so it must be empty on entry.
        if (!source.ReadPart(SearchIndexPartName(parts.size()), part, error))
            return error.empty();
        parts.push_back(std::move(part));
    }
}

}  // namespace

std::unique_ptr<BookSearch> BookSearch::Open(std::shared_ptr<const SearchPartSource> source, std::string& error)
{
    // A null result with no error means the book has no index in parts, and only then is the
    // whole-text index tried. A damaged head ends here instead of falling back. The source is
    // passed by copy because it is used again below.
    if (std::unique_ptr<BookSearch> search = OpenPartsSearch(source, error); search || !error.empty())
        return search;
    std::vector<std::vector<std::uint8_t>> parts;
    // No parts at all returns null with the error still empty, which tells the caller that the
    // book has no index rather than a damaged one.
    if (!ReadWholeTextParts(*source, parts, error) || parts.empty())
        return nullptr;
    std::vector<std::uint8_t> joined;
    if (!JoinSearchIndexParts(parts, joined, error))
        return nullptr;
    return Load(std::move(joined), error);
}

std::unique_ptr<BookSearch> BookSearch::Load(std::vector<std::uint8_t> bytes, std::string& error)
{
    // The bytes are moved into the object before Read runs, because the page views must point into
    // its own copy.
    auto search = std::make_unique<StoredSearch>(std::move(bytes));
    if (!search->Read(error))
        return nullptr;
    return search;
}

}  // namespace pw
