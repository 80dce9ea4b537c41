// Finding a reference's target among the files of the tree.
#include "compile/BookLinks.h"

#include "Error.h"
#include "compile/MakeBook.h"
#include "compile/OrderedWorkers.h"
#include "compile/SourceTree.h"
#include "page/HtmlDecoder.h"
#include "tree/TreeModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

namespace pw {

namespace {

// Index and lookups both go through this key, so they must keep using the same one: "Img\Logo.PNG"
// and "img/logo.png" meet as "img/logo.png".
QString NameKey(QString name)
{
    return name.replace(u'\\', u'/').toLower();
}

bool IsPageName(const QString& name)
{
    return name.endsWith(QLatin1StringView(".html"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1StringView(".htm"), Qt::CaseInsensitive);
}

// The percent-encoded text decoded; false when its bytes are no UTF-8.
bool Decoded(const QString& text, QString& decoded)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens in this assignment, so hasError must be asked after it. Stateless
    // makes a sequence cut off at the end an error too: "%C3%A4" decodes, "%C3" alone fails.
    decoded = utf8(QByteArray::fromPercentEncoding(text.toUtf8()));
    return !utf8.hasError();
}

// Schemes whose addresses never load a file of the book, nor the network.
bool IsHarmlessScheme(const QString& scheme)
{
    // Lower case, as SchemeOf returns schemes. The empty scheme of a "//host" address is not among
    // them.
    static const QStringList harmless = {"data", "blob", "about", "javascript", "mailto", "tel", "sms", "callto"};
    return harmless.contains(scheme);
}

QString SchemeOf(const QString& url)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(url);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool NeedsNoAnchor(const QString& fragment)
{
    return fragment.isEmpty() || fragment.compare(QLatin1StringView("top"), Qt::CaseInsensitive) == 0
           || fragment.startsWith(QLatin1StringView(":~:"));
}

// The folder path of `base` joined with `path`, "." and ".." applied;
// false when ".." leads above the root.
bool Joined(const QString& baseFolder, const QString& path, QString& joined)
{
    // A leading '/' starts at the source folder instead of the base. From "guide/img", "../a.htm"
    // gives "guide/a.htm", while "../../../a.htm" finds no segment left to remove and fails with
    // `joined` untouched.
    QStringList segments = path.startsWith(u'/') ? QStringList() : baseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            if (segments.isEmpty())
                return false;
            segments.removeLast();
        } else if (segment != u".") {
            segments << segment;
        }
    }
    joined = segments.join(u'/');
    return true;
}

}  // namespace

BookFileIndex::BookFileIndex(const TreeModel& sourceTree, const QString& sourceFolder)
{
    // The closing '/' keeps a neighbour folder from matching: "/docs/" is no prefix of
    // "/docs2/a.htm". A file outside the root gets its bare file name.
    const QString root = QDir::cleanPath(QFileInfo(sourceFolder).absoluteFilePath()) + u'/';
    for (const TreeNode* node : sourceTree.Nodes()) {
        if (node->FlatPosition() == 0)
            continue;
        const QString realPath = node->Cell(SourceColumn::RealPath).Text();
        QString name = realPath.startsWith(root) ? realPath.mid(root.size()) : QFileInfo(realPath).fileName();
        if (name.endsWith(u'/'))
            name.chop(1);
        // Folders go into their own table and take no file index, so a file's index is not its
        // flat position in the tree.
        if (node->Cell(SourceColumn::IsDir).IsTrue() || node->HasChildren()) {
            m_folders.insert(NameKey(name), true);
            continue;
        }
        const int index = int(m_files.size());
        const bool included = node->Cell(SourceColumn::Include).IsTrue();
        m_files.push_back({realPath, name, included, IsPageName(name), node->Cell(SourceColumn::Search).IsTrue()});
        // If "A.htm" is excluded and a later "a.htm" is included, the key leads to the later one;
        // if both are included, the first stays. Both remain in m_files.
        const QString key = NameKey(name);
        // An included file wins the name over an excluded one: the book holds it.
        if (!m_byName.contains(key) || (included && !m_files[m_byName.value(key)].Included))
            m_byName.insert(key, index);
    }
}

int BookFileIndex::Find(const QString& name) const
{
    return m_byName.value(NameKey(name), -1);
}

bool BookFileIndex::IsFolder(const QString& name) const
{
    return m_folders.contains(NameKey(name));
}

PageFile ReadPageFile(const QString& realPath, bool withSearchText)
{
    PageFile page;
    // Opening a pipe would wait for a writer, and a device may never end.
    if (!QFileInfo(realPath).isFile()) {
        page.ReadError = QStringLiteral("it is not a regular file");
        return page;
    }
    QFile file(realPath);
    QByteArray bytes;
    // The comma expression reads only after the file has opened and passed the size test, and then
    // asks for a read error.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxBookFileSize
        || (bytes = file.readAll(), file.error() != QFileDevice::NoError)) {
        page.ReadError = file.errorString();
        return page;
    }
    // Pages in UTF-8 are their own text: only the rest are decoded.
    const std::optional<QByteArrayView> text = Utf8PageText(bytes);
    // Declared out here because the view below may point into it. If decoding throws an Error it
    // stays empty, and a page with bytes then counts as undecodable, unless its first byte is
    // zero.
    QByteArray decoded;
    try {
        if (!text)
            decoded = DecodeHtmlStream(bytes).toUtf8();
    } catch (const Error&) {}
    const QByteArrayView utf8 = text ? *text : QByteArrayView(decoded);
    page.Undecodable = utf8.isEmpty() && !bytes.isEmpty() && bytes.front() != '\0';
    // Safe for the view, which points into `decoded` in this case; for a UTF-8 page it points into
    // `bytes`, which must stay.
    if (!text)
        bytes = QByteArray();  // decoded: the parse needs the text alone
    if (!text || !withSearchText) {
        page.Links = ReadPageLinks(utf8);
        return page;
    }
    PageText searchText;
    page.Links = ReadPageLinks(utf8, &searchText);
    // The digest is taken from the bytes as read from disk, not from the parsed text.
    page.SearchText = KnownSearchText{PageDigest(bytes), std::move(searchText)};
    return page;
}

bool ReadPagesInOrder(const QStringList& realPaths, const std::function<bool(int place, PageFile& page)>& consume,
                      const std::function<bool(int place)>& withSearchText)
{
    // Runs of a few pages, a few runs per core ahead: one page being parsed
    // per core holds its whole tree, the pages read hold their links alone.
    constexpr qsizetype PagesPerRun = 4;
    const int threads = std::max(1, QThread::idealThreadCount());
    // With 8 threads the window is 4 * 4 * 8 = 128 pages. `withSearchText` is asked within the
    // work itself, so its answer must not depend on what `consume` changes.
    OrderedWorkers<PageFile> pages(
        realPaths.size(), threads,
        [&](qsizetype i) { return ReadPageFile(realPaths[i], withSearchText && withSearchText(int(i))); },
        PagesPerRun * 4 * threads, {}, PagesPerRun);
    for (qsizetype i = 0; i < realPaths.size(); ++i) {
        PageFile page = pages.Take(i);
        if (!consume(int(i), page))
            return false;
    }
    return true;
}

ResolvedReference ResolveReference(const BookFileIndex& files, int fromFile, const QString& url, ReferenceKind kind)
{
    ResolvedReference resolved;
    if (url.isEmpty())
        return resolved;
    const QString scheme = SchemeOf(url);
    if (!scheme.isEmpty() || url.startsWith(QLatin1StringView("//"))) {
        // Only things a page loads by itself count as network use; a link the reader would click
        // stays Ignored.
        if (kind == ReferenceKind::Resource && !IsHarmlessScheme(scheme))
            resolved.Kind = TargetKind::Network;
        return resolved;
    }
    QString address = url;
    // The fragment is cut before the query, since a '?' after '#' belongs to the fragment.
    // "My%20Page.htm?v=2#Part%201" gives the path "My Page.htm" and the fragment "Part 1".
    if (const qsizetype hash = address.indexOf(u'#'); hash >= 0) {
        // A fragment that cannot be decoded is dropped, and the file part is still resolved.
        if (!Decoded(address.mid(hash + 1), resolved.Fragment))
            resolved.Fragment.clear();
        if (NeedsNoAnchor(resolved.Fragment))
            resolved.Fragment.clear();
        address.truncate(hash);
    }
    // Cut while still encoded, so a "%23" or "%3F" in a file name is not mistaken for a separator.
    if (const qsizetype query = address.indexOf(u'?'); query >= 0)
        address.truncate(query);
    address.replace(u'\\', u'/');
    if (address.isEmpty()) {
        if (resolved.Fragment.isEmpty())
            return resolved;
        // Takes the file's own name as the path, so no difference in letter case can arise.
        resolved = {TargetKind::Book, fromFile, files.Files().at(fromFile).Name, resolved.Fragment, true};
        return resolved;
    }
    QString path;
    if (!Decoded(address, path)) {
        resolved.Kind = TargetKind::BadBytes;
        return resolved;
    }
    const QString fromName = files.Files().at(fromFile).Name;
    // For a file at the top lastIndexOf gives -1, and left(-1) would return the whole name; the
    // maximum makes it an empty folder. "guide/a.htm" gives "guide".
    const QString baseFolder = fromName.left(std::max<qsizetype>(0, fromName.lastIndexOf(u'/')));
    if (!Joined(baseFolder, path, resolved.Path)) {
        resolved.Kind = TargetKind::Outside;
        return resolved;
    }
    // Looks at `path` for the closing '/', because Joined drops it. An empty result means the
    // source folder itself, as for ".." from "guide/a.htm".
    if (path.endsWith(u'/') || resolved.Path.isEmpty() || files.IsFolder(resolved.Path)) {
        resolved.Kind = TargetKind::Folder;
        return resolved;
    }
    resolved.File = files.Find(resolved.Path);
    resolved.Kind = resolved.File < 0 ? TargetKind::Missing : TargetKind::Book;
    resolved.SamePage = resolved.File == fromFile;
    return resolved;
}

}  // namespace pw
