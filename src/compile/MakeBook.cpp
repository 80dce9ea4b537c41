// Packing files on several threads, in a fixed order.
#include "compile/MakeBook.h"

#include "Error.h"
#include "base/SysUtils.h"
#include "compile/OrderedWorkers.h"
#include "container/BookSearchIndex.h"
#include "container/ResFileAccess.h"
#include "container/ShortTextField.h"
#include "container/StreamCodec.h"
#include "format/ContainerLayout.h"
#include "page/SearchText.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <limits>
#include <utility>

namespace pw {

namespace {

// Source bytes that may be read ahead of the file being appended. The file
// being appended may be larger: it is always allowed, alone.
constexpr qint64 ReadAheadBudget = 32 * 1024 * 1024;

// A larger file is refused unread.
constexpr qint64 MaxFileSize = MaxBookFileSize;

struct PackedFile {
    bool missing = false;
    QByteArray payload;
    QString error;
    std::optional<PageText> searchText;  // of a searched page
    double linkShare = 0;  // of its text, in links
    QByteArray anchors;  // AnchorNames of a searched page
    SearchPageWords words;  // of a searched page: split here, on the worker
};

// Pictures and archives are compressed already: deflating them again takes
// as long as a page and ends in stored blocks all the same. Three slices of a
// larger file, deflated fast, tell; a file that gains under 1% there is
// stored (level 0): as valid a stream, and no longer. Small slices keep the
// test cheap beside the deflating of a page (it was a twentieth of it).
quint8 LevelFor(const QByteArray& plain, quint8 level)
{
    constexpr qsizetype Slice = 4 * 1024;
    constexpr qsizetype SampledFrom = 64 * 1024;
    if (level == LevelNone || plain.size() < SampledFrom)
        return level;
    const QByteArray sample = plain.first(Slice) + plain.mid(plain.size() / 2, Slice) + plain.last(Slice);
    return CompressStream(sample, LevelFastest).size() * 100 >= sample.size() * 99 ? quint8(LevelNone) : level;
}

// `searchName` is the entry name of a searched file, else empty; `known`
// its search text read before, if any.
PackedFile PackOne(const QString& path, const QString& searchName, KnownSearchText* known, quint8 level,
                   const QByteArray& key)
{
    PackedFile packed;
    const QFileInfo info(path);
    if (!info.exists()) {
        packed.missing = true;
        return packed;
    }
    // Opening a FIFO would wait for a writer, and a device may never end.
    if (!info.isFile()) {
        packed.error = QStringLiteral("Cannot read %1: it is not a regular file").arg(path);
        return packed;
    }
    if (info.size() > MaxFileSize) {
        packed.error = QStringLiteral("%1 is larger than a book can hold (%2 bytes)").arg(path).arg(MaxFileSize);
        return packed;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            packed.missing = true;
        else
            packed.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return packed;
    }
    QByteArray plain = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        packed.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return packed;
    }
    try {
        if (!searchName.isEmpty())
            packed.searchText = SearchTextOf(searchName, plain, known);
        if (packed.searchText) {
            packed.linkShare = LinkTextShare(plain, *packed.searchText);
            packed.anchors = AnchorNames(plain);
            packed.words = SplitSearchText(*packed.searchText, packed.anchors);
        }
        packed.payload = CompressStream(plain, LevelFor(plain, level));
        plain = QByteArray();
        if (!EncipherStream(packed.payload, key))
            packed.error = QStringLiteral("Cannot encipher %1").arg(path);
    } catch (const Error& error) {
        packed.error = QStringLiteral("%1: %2").arg(path, error.message());
    } catch (const std::bad_alloc&) {
        packed.error = QStringLiteral("Out of memory while packing %1").arg(path);
    }
    return packed;
}

void CheckEntryNames(const QStringList& includeList, const QString& sourceFolder)
{
    QHash<QString, QString> pathByName;
    for (const QString& path : includeList) {
        const QString name = EntryNameOf(path, sourceFolder);
        // A name on the disk that is not UTF-8 reads with replacement characters.
        if (path.contains(QChar::ReplacementCharacter) && !QFileInfo(path).exists())
            throw Error(QStringLiteral("The name of %1 is not valid UTF-8; rename it to put it in a book").arg(path));
        if (name.toUtf8().size() > ShortTextMaxLength)
            throw Error(
                QStringLiteral("The path of %1 is too long for a book: entry names hold at most 255 bytes").arg(path));
        const QString key = name.toLower();
        if (pathByName.contains(key)) {
            const QString other = pathByName.value(key);
            if (other.compare(path, Qt::CaseInsensitive) == 0)
                throw Error(
                    QStringLiteral("%1 and %2 differ only in letter case; a book cannot hold both").arg(other, path));
            throw Error(QStringLiteral("%1 and %2 would both be named \"%3\" in the book; a book cannot hold both")
                            .arg(other, path, name));
        }
        pathByName.insert(key, path);
    }
}

QByteArray SearchMark(bool searched)
{
    QByteArray mark(container::PackedExtraSize, '\0');
    mark[container::SearchMarkByte] = char(searched ? 1 : 0);
    return mark;
}

// The stored search index in parts: the kept text of the pages in blocks
// stored as they fill, among the pages; the terms, postings and head at the
// end. Entries are compressed and enciphered as the pages are: they hold
// their words.
class SearchIndexParts {
public:
    SearchIndexParts(TResFileAccess& access, quint8 level, const QByteArray& key)
        : m_access(access), m_level(level), m_key(key)
    {}

    void Add(const QString& entryName, const PageText& text, double linkShare, const QByteArray& anchors,
             const SearchPageWords& words)
    {
        AddSearchText(m_index, entryName, text, linkShare, anchors, words);
        Store(m_index.TakeParts());
    }

    // Stores the rest; a book whose searched files hold no text still gets
    // a head, of no pages.
    void Finish() { Store(std::move(m_index).Finish()); }

private:
    void Store(const std::vector<SearchPart>& parts)
    {
        for (const SearchPart& part : parts) {
            QByteArray payload = CompressStream(QByteArrayView(part.bytes.data(), qsizetype(part.bytes.size())),
                                                m_level);
            if (!EncipherStream(payload, m_key))
                throw Error(QStringLiteral("Cannot encipher the search index"));
            m_access.AddEntry(payload, QString::fromStdString(part.name));
        }
    }

    TResFileAccess& m_access;
    const quint8 m_level;
    const QByteArray& m_key;
    SearchPartsWriter m_index = NewSearchPartsWriter();
};

}  // namespace

QString EntryNameOf(const QString& path, const QString& sourceFolder)
{
    return RelativePath(path, sourceFolder);
}

bool TMakeBook::PackFiles(HostStream& host, const QString& sourceFolder, const ProgressProc& progress,
                          const QStringList& searchList, const QStringList& includeList, QStringList* skipped) const
{
    CheckEntryNames(includeList, sourceFolder);
    QSet<QString> searched;
    for (const QString& path : searchList)
        searched.insert(path.toLower());
    QStringList searchNames;
    for (const QString& path : includeList)
        searchNames << (searched.contains(path.toLower()) ? EntryNameOf(path, sourceFolder) : QString());

    TResFileAccess access(host);
    access.RemoveIndex();
    const int threads = Threads > 0 ? Threads : std::max(1, QThread::idealThreadCount());
    std::vector<qint64> costs;  // against the read-ahead
    // Found here, so that each worker touches its own page's text alone.
    std::vector<KnownSearchText*> known;
    for (qsizetype i = 0; i < includeList.size(); ++i) {
        // A searched page waits to be appended with its text beside its payload.
        costs.push_back(QFileInfo(includeList[i]).size() * (searchNames[i].isEmpty() ? 1 : 2));
        KnownSearchText* text = nullptr;
        if (KnownTexts && !searchNames[i].isEmpty()) {
            const auto found = KnownTexts->find(includeList[i]);
            text = found != KnownTexts->end() ? &*found : nullptr;
        }
        known.push_back(text);
    }
    // Workers pack files ahead of the appending within a byte budget.
    OrderedWorkers<PackedFile> packer(
        includeList.size(), threads,
        [&](qsizetype i) { return PackOne(includeList[i], searchNames[i], known[i], Level, BookKey); }, ReadAheadBudget,
        [&](qsizetype i) { return costs[i]; });
    SearchIndexParts index(access, Level, BookKey);
    bool anySearched = false;
    for (qsizetype i = 0; i < includeList.size(); ++i) {
        PackedFile packed = packer.Take(i);
        if (packed.missing) {
            if (skipped)
                skipped->append(includeList[i]);
            continue;
        }
        if (!packed.error.isEmpty())
            throw Error(packed.error);
        const QString name = EntryNameOf(includeList[i], sourceFolder);
        anySearched = anySearched || !searchNames[i].isEmpty();
        access.AddEntry(packed.payload, name, SearchMark(!searchNames[i].isEmpty()));
        if (packed.searchText)
            index.Add(name, *packed.searchText, packed.linkShare, packed.anchors, packed.words);
        if (!progress(name, 1))
            return false;
    }
    if (anySearched)
        index.Finish();
    access.FlushIndex();
    return true;
}

}  // namespace pw
