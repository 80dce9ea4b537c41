// The search index in parts: terms counted per page and field, postings
// sorted by term into blocks, and the head that finds them.
#include "format/SearchPartsWriter.h"

#include "format/Bytes.h"
#include "format/SearchCoding.h"
#include "format/SearchTerms.h"
#include "format/TextFold.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace pw {

namespace {

// Min-hash sketches: this many hashes, compared in bands of BandWidth.
constexpr std::size_t SketchSize = 32;
constexpr std::size_t BandWidth = 4;
// A text file whose words match a page's this much (estimated Jaccard index
// of the two sets of words) repeats that page; a page and its source text
// measure 0.7 to 0.9, pages on one subject 0.1 to 0.3.
constexpr double DuplicateLikeness = 0.5;
// A page needs this many words for its sketch to say anything.
constexpr std::size_t SketchMinWords = 40;

// Separators before a tail that titles share ("Page — Site name").
constexpr std::string_view TitleSeparators[] = {" \u2014 ", " \u2013 ", " - ", " | ", " :: ", " \u00b7 "};

// Each step can be undone, so different inputs never give the same result. Mix(word + k) for k
// from 0 to 31 stands in for 32 hash functions in a sketch, and FindDuplicates chains it to turn a
// band into one key.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// FNV-1a over the bytes. Unlike std::hash its values do not depend on the standard library, so
// neither does the choice of duplicates.
std::uint64_t HashOf(std::string_view text)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : text)
        hash = (hash ^ std::uint8_t(c)) * 0x100000001B3ull;
    return hash;
}

// Min-hashes of the set of a page's words: markup between words (a text
// file's source form of a page) changes word sequences, hardly the set.
std::vector<std::uint64_t> SketchOf(std::vector<std::uint64_t> wordHashes)
{
    // Repeated words still count here. The empty sketch keeps the page out of FindDuplicates, both
    // as an original and as a copy.
    if (wordHashes.size() < SketchMinWords)
        return {};
    // The minima of the set are those of its distinct words; a page repeats
    // most of its words, and each costs SketchSize mixes.
    std::sort(wordHashes.begin(), wordHashes.end());
    wordHashes.erase(std::unique(wordHashes.begin(), wordHashes.end()), wordHashes.end());
    std::vector<std::uint64_t> sketch(SketchSize, ~std::uint64_t(0));
    for (std::uint64_t word : wordHashes) {
        for (std::size_t k = 0; k < SketchSize; ++k)
            sketch[k] = std::min(sketch[k], Mix(word + k));
    }
    return sketch;
}

std::string_view CutAtCodePoint(std::string_view text, std::size_t most)
{
    if (text.size() <= most)
        return text;
    // text[most] is the first byte left out; while it is a continuation byte, the cut would split
    // a character. With a limit of 4096 and a three-byte character at 4094 to 4096, the cut moves
    // back to 4094.
    while (most > 0 && (std::uint8_t(text[most]) & 0xC0) == 0x80)
        --most;
    return text.substr(0, most);
}

// The tail after the last separator of a title, separator included.
std::string_view TitleTail(std::string_view title)
{
    std::size_t best = std::string_view::npos;
    for (std::string_view separator : TitleSeparators) {
        const std::size_t at = title.rfind(separator);
        // The rightmost separator of any kind wins: "A - B | Site" gives " | Site". One at the
        // very start is passed over, so a tail is never the whole title.
        if (at != std::string_view::npos && at > 0 && (best == std::string_view::npos || at > best))
            best = at;
    }
    return best == std::string_view::npos ? std::string_view() : title.substr(best);
}

}  // namespace

namespace {

// The key carries its hash, so a look-up does not hash the text again.
struct SearchTermKeyHash {
    std::size_t operator()(const SearchTermKey& key) const { return key.hash; }
};

// Counts the terms of one field into SearchFieldTerms.
class FieldCounter {
public:
    explicit FieldCounter(SearchFieldTerms& terms) : m_terms(terms) {}

    // Counts `term` met at `position` (a term's positions come ascending).
    void Add(std::string_view term, std::uint32_t position)
    {
        const SearchTermKey key{term, std::hash<std::string_view>()(term)};
        const auto found = m_index.find(key);
        SearchFieldTerms::Term* counted = found != m_index.end() ? &m_terms.terms[found->second] : nullptr;
        if (!counted) {
            // The stored key views the copy in m_texts, because `term` need only live for this
            // call. The index is the size before the emplace below, and that in turn notes
            // chars.size() before the text is added, so the order of these steps matters.
            m_index.emplace(SearchTermKey{m_texts.emplace_back(term), key.hash}, std::uint32_t(m_terms.terms.size()));
            counted = &m_terms.terms.emplace_back(SearchFieldTerms::Term{
                std::uint32_t(m_terms.chars.size()), std::uint32_t(term.size()), key.hash, 0, {}});
            m_terms.chars += term;
        }
        // The count goes on after the positions are full: a term met 9 times has a count of 9 and
        // its first 4 positions.
        if (counted->count < SearchPositionsKept)
            counted->positions[counted->count] = position;
        ++counted->count;
    }

private:
    SearchFieldTerms& m_terms;
    std::deque<std::string> m_texts;  // a deque: its strings never move
    std::unordered_map<SearchTermKey, std::uint32_t, SearchTermKeyHash> m_index;  // views into m_texts
};

// Each anchor name folded, and the part after its last dot ("join" of
// "os.path.join", with its dot), under the anchor mark.
void CountAnchorNames(std::string_view anchors, SearchFieldTerms& terms)
{
    FieldCounter counter(terms);
    const auto count = [&](std::string_view name) {
        // Strictly less leaves room for the mark: 63 bytes of name make a term of 64.
        if (!name.empty() && name.size() < SearchTermMaxBytes)
            counter.Add(std::string(1, SearchAnchorMark).append(name), 0);
    };
    for (std::size_t at = 0; at < anchors.size();) {
        // The last name has no space after it, so npos is clamped to the size; `at` then passes
        // the end and the loop stops.
        const std::size_t end = std::min(anchors.find(' ', at), anchors.size());
        const std::string folded = FoldText(anchors.substr(at, end - at));
        at = end + 1;
        count(folded);
        if (const std::size_t dot = folded.rfind('.'); dot != std::string::npos && dot + 1 < folded.size())
            count(std::string_view(folded).substr(dot));
    }
}

// The terms of `text`'s words; answers the number of words.
std::uint32_t CountWords(const SearchWordSplitter& split, std::string_view text, SearchFieldTerms& terms)
{
    std::uint32_t words = 0;
    FieldCounter counter(terms);
    TermSequence sequence([&](std::string_view term, std::uint32_t position) { counter.Add(term, position); });
    split(text, [&](std::string_view word) {
        sequence.AddWord(word);
        ++words;
    });
    return words;
}

}  // namespace

// Does the work that depends on one page alone and changes no writer, so the result can be made
// ahead and given to the two-argument AddPage. The title is left out, because how much of it is
// kept depends on the titles of the whole book.
SearchPageWords SplitSearchPage(const SearchWordSplitter& split, const SearchPageText& page)
{
    SearchPageWords words;
    std::vector<std::uint64_t> wordHashes;
    FieldCounter bodyCounter(words.body);
    TermSequence body([&](std::string_view term, std::uint32_t position) { bodyCounter.Add(term, position); });
    split(page.body, [&](std::string_view word) {
        body.AddWord(word);
        wordHashes.push_back(HashOf(word));
    });
    // Read before the hashes are moved into SketchOf.
    words.bodyWords = std::uint32_t(wordHashes.size());
    words.sketch = SketchOf(std::move(wordHashes));
    // The space keeps the last heading word and the first anchor apart. Anchors count twice over:
    // as ordinary words here, and as marked names in the next step.
    words.headingWords = CountWords(split, std::string(page.headings) + " " + std::string(page.anchors),
                                    words.headings);
    CountAnchorNames(page.anchors, words.anchors);
    return words;
}

SearchPartsWriter::SearchPartsWriter(SearchWordSplitter split) : m_split(std::move(split))
{}

namespace {

// Slots are picked by the low bits of the hash, so these bits tell apart terms that probe the same
// slots. Widening first keeps the shift defined where size_t has 32 bits; the half is then 0 and
// the text alone decides.
std::uint32_t HighHalf(std::size_t hash)
{
    return std::uint32_t(std::uint64_t(hash) >> 32);
}

}  // namespace

// Finds or creates a term's id in an open-addressed table with linear probing. Ids count up from 0
// and index m_terms, m_termHashes and m_postings alike, so the three must grow together. A new id
// may move the lists in m_postings, so hold no reference to one of them across a call.
std::uint32_t SearchPartsWriter::TermId(const SearchTermKey& key)
{
    // At least half of the slots stay empty, which is what ends the probe below. With 1024 slots
    // and 512 terms, 513 * 2 = 1026 makes the table grow first.
    if ((m_terms.size() + 1) * 2 > m_termSlots.size())
        GrowTermSlots();
    const std::size_t mask = m_termSlots.size() - 1;
    for (std::size_t at = key.hash & mask;; at = (at + 1) & mask) {
        TermSlot& slot = m_termSlots[at];
        if (slot.idPlusOne == 0) {
            const std::uint32_t id = std::uint32_t(m_terms.size());
            slot = {id + 1, HighHalf(key.hash)};
            m_terms.emplace_back(key.text);
            m_termHashes.push_back(key.hash);
            m_postings.emplace_back();
            return id;
        }
        if (slot.hashHigh == HighHalf(key.hash) && m_terms[slot.idPlusOne - 1] == key.text)
            return slot.idPlusOne - 1;
    }
}

// Sizes start at 1024 and double, so they stay powers of two, as the masks need. Terms are placed
// again from their saved hashes; they are known to differ, so the first empty slot will do without
// comparing texts.
void SearchPartsWriter::GrowTermSlots()
{
    m_termSlots.assign(std::max<std::size_t>(1024, m_termSlots.size() * 2), TermSlot{});
    const std::size_t mask = m_termSlots.size() - 1;
    for (std::uint32_t id = 0; id < m_terms.size(); ++id) {
        std::size_t at = m_termHashes[id] & mask;
        while (m_termSlots[at].idPlusOne != 0)
            at = (at + 1) & mask;
        m_termSlots[at] = {id + 1, HighHalf(m_termHashes[id])};
    }
}

// Keeps each list sorted by page, which the gaps written later and the binary search in
// SharedWithOriginal rely on. Headings find their page at the end of the list, but titles are
// counted after the last page, so their postings may go in the middle. The reference holds only
// until the list next grows.
SearchPartsWriter::Posting& SearchPartsWriter::PostingOf(std::uint32_t term, std::uint32_t page)
{
    std::vector<Posting>& list = m_postings[term];
    const auto at = std::lower_bound(list.begin(), list.end(), page,
                                     [](const Posting& p, std::uint32_t value) { return p.page < value; });
    if (at != list.end() && at->page == page)
        return *at;
    return *list.insert(at, Posting{page, {}, 0, 0});
}

void SearchPartsWriter::AddPage(const SearchPageText& text)
{
    AddPage(text, SplitSearchPage(m_split, text));
}

void SearchPartsWriter::AddPage(const SearchPageText& text, const SearchPageWords& words)
{
    const std::uint32_t page = std::uint32_t(m_pages.size());
    Page& record = m_pages.emplace_back();
    record.path = text.path;
    record.title = text.title;
    record.flags = text.plainText ? PlainTextPage : 0;
    // A share of 0 to 1 is stored in one byte: 0.5 becomes 127.5 and rounds to 128. Values outside
    // the range are clamped first.
    record.linkShare = std::uint8_t(std::lround(std::clamp(text.linkShare, 0.0, 1.0) * 255));
    record.sketch = words.sketch;
    record.lengths[BodyField] = words.bodyWords;
    m_totals[BodyField] += words.bodyWords;
    // Must come before the AddCounts calls: AddBody appends postings without looking for one of
    // this page, while AddCounts finds and adds to those already there.
    AddBody(page, words.body);
    record.lengths[HeadingsField] = words.headingWords;
    m_totals[HeadingsField] += words.headingWords;
    AddCounts(page, HeadingsField, words.headings);
    AddCounts(page, HeadingsField, words.anchors);
    if (!text.plainText)
        AddToTextBlock(page, text.body);
}

// The page's first counts: each body term gets its posting, in page order.
void SearchPartsWriter::AddBody(std::uint32_t page, const SearchFieldTerms& body)
{
    for (const SearchFieldTerms::Term& term : body.terms) {
        // Appending keeps the list sorted because this page has the highest number so far, and a
        // term occurs once in `body`.
        Posting& posting = m_postings[TermId(body.KeyOf(term))].emplace_back(Posting{page, {}, 0, 0});
        posting.counts[BodyField] = term.count;
        // Positions of all postings share one array; a posting keeps only where its run starts and
        // how long it is.
        posting.firstPosition = std::uint32_t(m_positions.size());
        posting.positions = std::uint8_t(std::min<std::size_t>(term.count, SearchPositionsKept));
        m_positions.insert(m_positions.end(), term.positions.begin(), term.positions.begin() + posting.positions);
    }
}

void SearchPartsWriter::AddCounts(std::uint32_t page, SearchField field, const SearchFieldTerms& terms)
{
    for (const SearchFieldTerms::Term& term : terms.terms)
        PostingOf(TermId(terms.KeyOf(term)), page).counts[field] += term.count;
}

void SearchPartsWriter::AddToTextBlock(std::uint32_t page, std::string_view body)
{
    // An entry is added when a block opens, so the size of m_textBlockFirst less one is the number
    // of the open block, which CloseTextBlock uses for its name. Text files never come here and
    // leave gaps, so each page number is written out.
    if (m_textBlockPages == 0)
        m_textBlockFirst.push_back(page);
    AppendVarint(m_textBlock, page);
    AppendSizedText(m_textBlock, CutAtCodePoint(body, SearchTextKeptBytes));
    ++m_textBlockPages;
    // Tested after the page is in, so a block can pass the limit by up to one page's kept text.
    if (m_textBlock.size() >= SearchTextBlockBytes)
        CloseTextBlock();
}

void SearchPartsWriter::CloseTextBlock()
{
    if (m_textBlockPages == 0)
        return;
    // The page count leads the block but is known only now, hence the second buffer.
    std::vector<std::uint8_t> block;
    AppendVarint(block, m_textBlockPages);
    block.insert(block.end(), m_textBlock.begin(), m_textBlock.end());
    m_closed.push_back({SearchBlockName(SearchTextName, m_textBlockFirst.size() - 1), std::move(block)});
    m_textBlock.clear();
    m_textBlockPages = 0;
}

// Lets a caller store closed text blocks while pages are still being added. Block numbers come
// from m_textBlockFirst, which stays as it is, so later blocks carry on the numbering.
std::vector<SearchPart> SearchPartsWriter::TakeParts()
{
    return std::exchange(m_closed, {});
}

// Needs the whole book, as a tail is cut only when enough titles share it. Run it once, after the
// last page: it adds to the totals and the postings.
void SearchPartsWriter::IndexTitles()
{
    // The keys view the titles in m_pages, so no page may be added or renamed while the map is in
    // use.
    std::map<std::string_view, std::size_t> tails;
    for (const Page& page : m_pages) {
        if (const std::string_view tail = TitleTail(page.title); !tail.empty())
            ++tails[tail];
    }
    const auto shared = std::max_element(tails.begin(), tails.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // At least 3 titles and a quarter of the pages must share the tail: 25 of 100 pages, but 3 of
    // 8, where the quarter would be 2.
    const bool strip = shared != tails.end() && shared->second >= std::max<std::size_t>(3, m_pages.size() / 4);
    for (std::uint32_t i = 0; i < m_pages.size(); ++i) {
        Page& page = m_pages[i];
        // Only the length is cut: "Guide - Site" with a shared " - Site" keeps 5 bytes for
        // indexing, while the head stores the full title beside that number.
        page.keptTitle = strip && TitleTail(page.title) == shared->first ? page.title.size() - shared->first.size()
                                                                         : page.title.size();
        SearchFieldTerms terms;
        page.lengths[TitleField] = CountWords(m_split, std::string_view(page.title).substr(0, page.keptTitle), terms);
        m_totals[TitleField] += page.lengths[TitleField];
        AddCounts(i, TitleField, terms);
    }
}

// Puts pages that are not text files into buckets by band, then compares each text file only with
// pages it shares a bucket with, instead of with the whole book.
void SearchPartsWriter::FindDuplicates()
{
    const std::size_t bands = SketchSize / BandWidth;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> buckets;
    const auto bandKey = [](const std::vector<std::uint64_t>& sketch, std::size_t band) {
        // Starting from the band number keeps equal hashes in different bands from sharing a key.
        std::uint64_t key = band;
        for (std::size_t k = band * BandWidth; k < (band + 1) * BandWidth; ++k)
            key = Mix(key ^ sketch[k]);
        return key;
    };
    for (std::uint32_t i = 0; i < m_pages.size(); ++i) {
        if (!(m_pages[i].flags & PlainTextPage) && !m_pages[i].sketch.empty()) {
            for (std::size_t band = 0; band < bands; ++band)
                buckets[bandKey(m_pages[i].sketch, band)].push_back(i);
        }
    }
    for (Page& page : m_pages) {
        if (!(page.flags & PlainTextPage) || page.sketch.empty())
            continue;
        std::size_t best = 0;
        for (std::size_t band = 0; band < bands; ++band) {
            const auto bucket = buckets.find(bandKey(page.sketch, band));
            if (bucket == buckets.end())
                continue;
            for (std::uint32_t other : bucket->second) {
                const std::vector<std::uint64_t>& sketch = m_pages[other].sketch;
                // The share of equal places estimates the Jaccard index: 16 of 32 give 0.5, which
                // is just enough.
                const std::size_t same = std::inner_product(page.sketch.begin(), page.sketch.end(), sketch.begin(),
                                                            std::size_t(0), std::plus<>(), std::equal_to<>());
                // Strictly greater keeps the first page found on a tie, and meeting the same page
                // again through another band changes nothing.
                if (same > best && double(same) / SketchSize >= DuplicateLikeness) {
                    best = same;
                    // Stored plus one, so that 0 can mean no original.
                    page.duplicateOf = other + 1;
                }
            }
        }
    }
}

// Takes the terms in byte order, so both the term blocks and the list of their first terms are
// sorted. Each term's postings are encoded into `list` first; only when their block is settled is
// the term's entry written, as it names that block.
void SearchPartsWriter::WriteTermsAndPostings(std::vector<SearchPart>& parts)
{
    std::vector<std::uint32_t> order(m_terms.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return m_terms[a] < m_terms[b]; });

    std::vector<std::uint8_t> postings, terms, list;
    std::size_t termsInBlock = 0;
    std::string previous;
    const auto closeTerms = [&] {
        std::vector<std::uint8_t> block;
        AppendVarint(block, termsInBlock);
        block.insert(block.end(), terms.begin(), terms.end());
        parts.push_back({SearchBlockName(SearchTermsName, m_termBlockFirst.size() - 1), std::move(block)});
        terms.clear();
        termsInBlock = 0;
    };
    const auto closePostings = [&] {
        // The number goes up with the closing, so entries written from here on name the next
        // block.
        parts.push_back({SearchBlockName(SearchPostingsName, m_postingsBlocks++), std::move(postings)});
        postings.clear();
    };
    for (std::uint32_t id : order) {
        const std::string& term = m_terms[id];
        list.clear();
        std::int64_t last = -1;
        std::size_t written = 0;
        for (const Posting& posting : m_postings[id]) {
            if (SharedWithOriginal(id, posting.page))
                continue;
            ++written;
            // Pages are written as gaps, starting from -1: pages 0, 3 and 4 become 0, 2 and 0.
            AppendVarint(list, std::uint64_t(posting.page - last - 1));
            last = posting.page;
            const std::uint32_t inTitle = posting.counts[TitleField], inHeadings = posting.counts[HeadingsField];
            // The low two bits tell whether title and headings counts follow. Three times in the
            // body and once in the title gives 3 << 2 | 2 = 14, then 1.
            AppendVarint(list,
                         std::uint64_t(posting.counts[BodyField]) << 2 | (inTitle ? 2 : 0) | (inHeadings ? 1 : 0));
            if (inTitle)
                AppendVarint(list, inTitle);
            if (inHeadings)
                AppendVarint(list, inHeadings);
            std::uint32_t position = 0;
            // The number of positions is not written. It follows from the body count, capped at
            // SearchPositionsKept, and from the duplicate mark in the head.
            const std::size_t kept = m_pages[posting.page].duplicateOf == 0 ? posting.positions : 0;
            for (std::size_t k = 0; k < kept; ++k) {
                const std::uint32_t next = m_positions[posting.firstPosition + k];
                // Ascending positions are stored as differences: 5, 9 and 20 become 5, 4 and 11.
                AppendVarint(list, next - position);
                position = next;
            }
        }
        // A list is never split, so one above the limit gets a block to itself. This has to come
        // before the entry below, which records the block number and, for a first term, the
        // offset.
        if (!postings.empty() && postings.size() + list.size() > SearchPostingsBlockBytes)
            closePostings();
        if (termsInBlock == 0) {
            // Clearing `previous` makes the first term be written in full, so a block can be read
            // without the one before it. Only this term carries an offset: a later one starts
            // where its predecessor's list ended, or at 0 once the postings block changes.
            m_termBlockFirst.push_back(term);
            previous.clear();
            AppendVarint(terms, postings.size());
        }
        // Shared bytes end on a code point start, so that the rest is UTF-8.
        std::size_t shared = std::size_t(std::mismatch(previous.begin(), previous.end(), term.begin(), term.end()).first
                                         - previous.begin());
        while (shared > 0 && (std::uint8_t(term[shared]) & 0xC0) == 0x80)
            --shared;
        // After "import", the term "importlib" is written as 6 and "lib".
        AppendVarint(terms, shared);
        AppendSizedText(terms, std::string_view(term).substr(shared));
        AppendVarint(terms, written);
        AppendVarint(terms, m_postingsBlocks);
        AppendVarint(terms, list.size());
        postings.insert(postings.end(), list.begin(), list.end());
        previous = term;
        ++termsInBlock;
        if (terms.size() >= SearchTermsBlockBytes)
            closeTerms();
    }
    if (termsInBlock > 0)
        closeTerms();
    if (!postings.empty())
        closePostings();
}

// A text file that repeats a page is found by the terms of its original
// through the original's postings; only its own other terms are written.
bool SearchPartsWriter::SharedWithOriginal(std::uint32_t term, std::uint32_t page) const
{
    // Only text files get an original, and an original is never a text file. There are thus no
    // chains, and the original's own posting is always written, so no term ends up with an empty
    // list.
    const std::uint32_t original = m_pages[page].duplicateOf;
    if (original == 0)
        return false;
    const std::vector<Posting>& list = m_postings[term];
    // The probe needs only its page, the one member compared; original - 1 undoes the offset set
    // in FindDuplicates.
    return std::binary_search(list.begin(), list.end(), Posting{original - 1, {}, 0, 0},
                              [](const Posting& a, const Posting& b) { return a.page < b.page; });
}

// The fields carry no tags, so their order and coding are the format itself, and a change to them
// needs a new SearchHeadVersion. Call this last: the block lists, kept title lengths and duplicate
// marks are filled in by the steps before it.
SearchPart SearchPartsWriter::Head() const
{
    std::vector<std::uint8_t> head(std::begin(SearchHeadMagic), std::end(SearchHeadMagic));
    AppendLittleEndian(head, SearchHeadVersion);
    AppendLittleEndian(head, std::uint32_t(m_pages.size()));
    AppendLittleEndian(head, std::uint32_t(m_terms.size()));
    for (std::uint64_t total : m_totals)
        AppendVarint(head, total);
    for (const Page& page : m_pages) {
        AppendSizedText(head, page.path);
        AppendSizedText(head, page.title);
        AppendVarint(head, page.keptTitle);
        for (std::uint32_t length : page.lengths)
            AppendVarint(head, length);
        head.push_back(page.flags);
        head.push_back(page.linkShare);
        AppendVarint(head, page.duplicateOf);
    }
    AppendVarint(head, m_termBlockFirst.size());
    for (const std::string& first : m_termBlockFirst)
        AppendSizedText(head, first);
    AppendVarint(head, m_postingsBlocks);
    AppendVarint(head, m_textBlockFirst.size());
    for (std::uint32_t first : m_textBlockFirst)
        AppendVarint(head, first);
    return {std::string(SearchHeadName), std::move(head)};
}

// The order matters. The open text block is closed before the closed ones are taken, titles add
// postings and duplicates decide which are left out, so both precede the writing, and the head
// describes the result. Blocks handed out earlier by TakeParts are not returned again.
std::vector<SearchPart> SearchPartsWriter::Finish() &&
{
    CloseTextBlock();
    IndexTitles();
    FindDuplicates();
    std::vector<SearchPart> parts = TakeParts();
    WriteTermsAndPostings(parts);
    parts.push_back(Head());
    return parts;
}

}  // namespace pw
