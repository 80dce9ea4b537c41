// Loading a book's search index, or building one from its pages; the words
// of the index split by ICU's word boundaries.
#include "container/BookSearchIndex.h"

#include "Error.h"
#include "container/BookReader.h"
#include "format/SearchPartSources.h"
#include "format/SearchPartsLayout.h"
#include "format/TextFold.h"
#include "page/MimeTypes.h"
#include "page/SearchText.h"

#include <QMutex>
#include <algorithm>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

namespace pw {

namespace {

// Splits page text into folded words, measures link text, gathers anchor names, and opens or
// builds a book's search. OpenBookSearch prefers the stored index; without one, BuildBookSearch
// reads the searched pages and feeds them through AddSearchText to a parts writer, whose result is
// kept in memory. Both kinds of search read the book through StoredParts, which has its own
// BookReader behind a lock. The views made here borrow their bytes, so the arrays behind them must
// outlive their use.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// ICU's word break iterator, one per thread: opening one reads its rules.
UBreakIterator* WordBreaks()
{
    // If opening fails, the exception leaves the variable uninitialised, so the next call on this
    // thread tries again. The iterator is closed when the thread ends.
    thread_local std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
        if (U_FAILURE(status))
            throw Error(
                QStringLiteral("ICU has no word break rules: %1").arg(QString::fromLatin1(u_errorName(status))));
        return std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>(opened, &ubrk_close);
    }();
    return breaks.get();
}

// The entries of a stored index, read through a reader of the engine's own
// (a BookReader serves one thread at a time).
class StoredParts final : public SearchPartSource {
public:
    // Opens the book a second time, so it throws Error when the file can no longer be read.
    StoredParts(const QString& path, const QByteArray& key) : m_reader(path, key) {}

    // False has two meanings, told apart by `error`: untouched when the entry is missing, filled
    // when it is damaged. LoadStoredSearch relies on this to tell a book without an index from a
    // broken one.
    bool ReadPart(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        const QMutexLocker lock(&m_lock);
        try {
            const std::optional<QByteArray> bytes = m_reader.ReadRecord(
                QString::fromUtf8(name.data(), qsizetype(name.size())));
            if (!bytes)
                return false;
            out.assign(bytes->begin(), bytes->end());
            return true;
        } catch (const Error& damage) {
            error = damage.what();
            return false;
        }
    }

    // Here a missing file fills `error` too, because ReadPackedFile throws for it.
    bool ReadFile(std::string_view path, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        const QMutexLocker lock(&m_lock);
        try {
            const QByteArray bytes = m_reader.ReadPackedFile(QString::fromUtf8(path.data(), qsizetype(path.size())));
            out.assign(bytes.begin(), bytes.end());
            return true;
        } catch (const Error& damage) {
            error = damage.what();
            return false;
        }
    }

private:
    // Both are mutable because the interface's read methods are const, while reading moves the
    // reader's state. The lock lets several threads share one source.
    mutable QMutex m_lock;
    mutable BookReader m_reader;
};

}  // namespace

// Text that ICU cannot open yields no words rather than an error. The view handed to `word` points
// into a buffer reused for the next word, so a callback that keeps a word must copy it.
void SplitSearchWords(std::string_view utf8, const std::function<void(std::string_view)>& word)
{
    UErrorCode status = U_ZERO_ERROR;
    // A UText over UTF-8 counts positions in bytes, so the boundaries below can cut `utf8`
    // directly.
    UText* text = utext_openUTF8(nullptr, utf8.data(), std::int64_t(utf8.size()), &status);
    UBreakIterator* breaks = WordBreaks();
    ubrk_setUText(breaks, text, &status);
    if (U_FAILURE(status)) {
        utext_close(text);
        return;
    }
    std::string folded;
    for (std::int32_t start = ubrk_first(breaks), end = ubrk_next(breaks); end != UBRK_DONE;
         start = end, end = ubrk_next(breaks)) {
        // The status belongs to the piece ending at `end`. In "Hello, World" the pieces 0-5 and
        // 7-12 are words, while the comma and the blank have status none and are skipped.
        if (ubrk_getRuleStatus(breaks) == UBRK_WORD_NONE)
            continue;
        folded = FoldText(utf8.substr(std::size_t(start), std::size_t(end - start)));
        if (!folded.empty())
            word(folded);
    }
    utext_close(text);
}

// Counts non-blank bytes on both sides. For `<a href="x">See <b>it</b></a>` the link holds 5 of
// them; against a body of 20 the share is 0.25.
double LinkTextShare(QByteArrayView html, const PageText& text)
{
    const auto visible = [](QByteArrayView bytes) {
        qsizetype count = 0;
        for (char c : bytes)
            count += c != ' ' && c != '\n' && c != '\r' && c != '\t' ? 1 : 0;
        return count;
    };
    const qsizetype body = visible(text.Body);
    // A page without visible text has no share to speak of, and returning here avoids a division
    // by zero.
    if (body == 0)
        return 0;
    qsizetype inLinks = 0;
    for (qsizetype at = html.indexOf("<a"); at >= 0 && at + 2 < html.size(); at = html.indexOf("<a", at + 2)) {
        const char next = html[at + 2];
        // The character after "<a" must end the tag name, or tags such as <abbr> and <article>
        // would count as links.
        if (next != ' ' && next != '>' && next != '\n' && next != '\t')
            continue;
        const qsizetype open = html.indexOf('>', at);
        const qsizetype close = open < 0 ? -1 : html.indexOf("</a", open);
        if (close < 0)
            break;
        // Tags nested in the link are skipped, from "<" through ">", so that their names and
        // attributes don't count as text.
        bool inTag = false;
        for (qsizetype i = open + 1; i < close; ++i) {
            const char c = html[i];
            inTag = c == '<' ? true : c == '>' ? false : inTag;
            inLinks += !inTag && c != '>' && c != ' ' && c != '\n' && c != '\r' && c != '\t' ? 1 : 0;
        }
        at = close;
    }
    // The link count comes from raw HTML, where "&amp;" is five bytes for one shown character, so
    // it can exceed the body and is capped.
    return std::min(1.0, double(inLinks) / double(body));
}

namespace {

// The places of ` id=` and ` name=` in a page, in order, each found once: a
// fresh search for each from every anchor read the rest of a page with no
// `name=` again per id, which made a page of many ids quadratic.
class AnchorStarts {
public:
    explicit AnchorStarts(QByteArrayView html) : m_html(html) {}

    // Just after the next ` id=` or ` name=` at or after `from`, or -1.
    qsizetype Next(qsizetype from)
    {
        Advance(m_id, " id=", from);
        Advance(m_name, " name=", from);
        if (m_id < 0 && m_name < 0)
            return -1;
        return m_id >= 0 && (m_name < 0 || m_id < m_name) ? m_id + 4 : m_name + 6;
    }

private:
    void Advance(qsizetype& at, QByteArrayView pattern, qsizetype from)
    {
        // A place still ahead is kept, and -1 is final: a pattern not found once cannot turn up
        // further on.
        if (at != -1 && at < from)
            at = m_html.indexOf(pattern, from);
    }

    QByteArrayView m_html;
    // The next place of each at or after the last `from`; -1 for none, -2
    // before the first search.
    qsizetype m_id = -2, m_name = -2;
};

}  // namespace

QByteArray AnchorNames(QByteArrayView html)
{
    QByteArray names;
    AnchorStarts starts(html);
    for (qsizetype at = starts.Next(0); at >= 0; at = starts.Next(at)) {
        const qsizetype open = at;
        // Values without quotes are passed over; the search goes on from the same place.
        if (open >= html.size() || (html[open] != '"' && html[open] != '\''))
            continue;
        const qsizetype close = html.indexOf(html[open], open + 1);
        if (close < 0)
            break;
        const QByteArrayView name = html.sliced(open + 1, close - open - 1);
        // `id="os.path.join"` is kept and `id="id3"` dropped for its digit. The blank follows each
        // name, the last one included.
        if (!name.isEmpty() && std::none_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            names.append(name).append(' ');
        // Continuing from the closing quote keeps text inside the value from being taken for
        // another attribute.
        at = close;
    }
    return names;
}

void AddSearchText(SearchIndexWriter& writer, const QString& entryName, const PageText& text)
{
    writer.AddPage(entryName.toStdString(), View(text.Title), View(text.Body));
}

namespace {

SearchPageText PageOf(const std::string& path, const PageText& text, const QByteArray& anchors)
{
    SearchPageText page;
    page.path = path;
    page.title = View(text.Title);
    page.headings = View(text.Headings);
    page.body = View(text.Body);
    page.anchors = View(anchors);
    return page;
}

}  // namespace

// The path is left empty, so no words come from it and the split can be done before the entry name
// matters.
SearchPageWords SplitSearchText(const PageText& text, const QByteArray& anchors)
{
    return SplitSearchPage(SplitSearchWords, PageOf({}, text, anchors));
}

// `words` must come from SplitSearchText with the same text and anchors, since the writer receives
// both side by side. The link share and the plain text mark play no part in the split and are set
// here.
void AddSearchText(SearchPartsWriter& writer, const QString& entryName, const PageText& text, double linkShare,
                   const QByteArray& anchors, const SearchPageWords& words)
{
    const std::string path = entryName.toStdString();
    SearchPageText page = PageOf(path, text, anchors);
    page.linkShare = linkShare;
    page.plainText = MimeTypeOf(entryName) == "text/plain";
    writer.AddPage(page, words);
}

void AddSearchText(SearchPartsWriter& writer, const QString& entryName, const PageText& text, double linkShare,
                   const QByteArray& anchors)
{
    AddSearchText(writer, entryName, text, linkShare, anchors, SplitSearchText(text, anchors));
}

// Uses the same splitter as SplitSearchText, so words split beforehand agree with those the writer
// splits itself.
SearchPartsWriter NewSearchPartsWriter()
{
    return SearchPartsWriter(SplitSearchWords);
}

// Takes just the path and key from `reader`; the search shares ownership of its own source and
// does not depend on `reader` staying alive.
std::unique_ptr<BookSearch> LoadStoredSearch(BookReader& reader)
{
    std::string error;
    std::unique_ptr<BookSearch> search = BookSearch::Open(
        std::make_shared<StoredParts>(reader.Path(), reader.BookKey()), error);
    if (!search && !error.empty())
        throw Error(QStringLiteral("%1: %2").arg(reader.Path(), QString::fromStdString(error)));
    return search;
}

std::unique_ptr<BookSearch> OpenBookSearch(BookReader& reader, const IndexProgress& progress)
{
    std::unique_ptr<BookSearch> stored = LoadStoredSearch(reader);
    // A damaged stored index has already thrown by now, so building is for books that have none,
    // and `progress` is called in that case alone.
    return stored ? std::move(stored) : BuildBookSearch(reader, progress);
}

std::unique_ptr<BookSearch> BuildBookSearch(BookReader& reader, const IndexProgress& progress)
{
    // The names are gathered first because `progress` needs the total from its first call.
    QStringList searched;
    for (const TResEntry& entry : reader.Entries()) {
        if (BookReader::IsSearched(entry))
            searched << entry.Name;
    }
    SearchPartsWriter writer = NewSearchPartsWriter();
    for (qsizetype i = 0; i < searched.size(); ++i) {
        if (!progress(int(i), int(searched.size())))
            return nullptr;
        try {
            const QByteArray bytes = reader.ReadPackedFile(searched[i]);
            // Files that give no search text are skipped but still count towards the progress.
            if (const std::optional<PageText> text = SearchTextOf(searched[i], bytes))
                AddSearchText(writer, searched[i], *text, LinkTextShare(bytes, *text), AnchorNames(bytes));
        } catch (const Error&) {
            // A damaged page is left out of the search; showing it says why.
        }
    }
    // The closing call reports all pages done and is also the last chance to stop before the index
    // is finished. A book with no searched pages gets just this call, with 0 of 0.
    if (!progress(int(searched.size()), int(searched.size())))
        return nullptr;
    std::string error;
    // The index parts live in memory, but file texts are still read from the book. The lambda
    // holds a share of this source, which keeps it open as long as the search can ask for files.
    auto files = std::make_shared<StoredParts>(reader.Path(), reader.BookKey());
    std::unique_ptr<BookSearch> search = OpenPartsSearch(
        std::make_shared<MemorySearchParts>(std::move(writer).Finish(),
                                            [files](std::string_view path, std::vector<std::uint8_t>& out,
                                                    std::string& error) { return files->ReadFile(path, out, error); }),
        error);
    if (!search)
        throw Error(QStringLiteral("%1: %2").arg(reader.Path(), QString::fromStdString(error)));
    return search;
}

}  // namespace pw
