// Fuzz targets for the viewer's own reading of a book: the book file behind
// the viewer program, its pages as the web view and the search get them, and
// the icon image in front of the container.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "InstallValues.h"
#include "compile/CompileBook.h"
#include "container/BookReader.h"
#include "container/BookSearchIndex.h"
#include "page/HtmlDecoder.h"
#include "project/NewProject.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"
#include "viewer/IconImageDecoder.h"
#include "viewer/PageDecoding.h"
#include "viewer/ViewerBook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <optional>

namespace pw::fuzz {

namespace {

const QByteArray BookKey = install::BookKey;

// The viewer reads a book by its path: each input is written to one file
// of this process, overwritten by the next.
QString ScratchBook(QByteArrayView input)
{
    static const QString path = QDir::temp().filePath(
        QStringLiteral("pw-fuzz-viewer-%1.exe").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(input.data(), input.size()) != input.size())
        throw Error(QStringLiteral("Cannot write the scratch book %1").arg(path));
    return path;
}

QByteArray ViewerIcon()
{
    QFile file(QStringLiteral(PW_VIEWER_ICON));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No viewer icon image at %1").arg(file.fileName()));
    return file.readAll();
}

// What the web view and the search do with one page: fetch it twice (the
// second time from the cache) and decode its text both ways.
void FetchPage(viewer::ViewerBook& book, const QString& entryName)
{
    const viewer::FetchedFile first = book.Fetch(entryName, "utf-8");
    Require(first.Found == book.HasFile(entryName), "Fetch and HasFile disagree");
    Require(book.Fetch(entryName, "utf-8").Bytes == first.Bytes, "a fetched file reads different the second time");
    DecodePage(first.Bytes);
    viewer::DecodePageAs(first.Bytes, "windows-1251");
}

// The stored index when the book has a readable one, and one built from
// the pages in any case.
void SearchBook(const QString& path)
{
    try {
        BookReader reader(path, BookKey);
        const auto go = [](int, int) { return true; };
        for (const std::unique_ptr<BookSearch>& search : {LoadStoredSearch(reader), BuildBookSearch(reader, go)}) {
            if (search) {
                search->Find("the", 50);
                search->Find("\u56ed\u827a", 50);
            }
        }
    } catch (const Error&) {}
}

QString WriteSiteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Error(QStringLiteral("Cannot write %1").arg(path));
    return path;
}

QByteArray TocStream()
{
    std::unique_ptr<TreeModel> toc = NewTocTree();
    TreeNode* start = toc->AddChild(nullptr);
    toc->SetCell(start, TocColumn::Toc, QStringLiteral("Start"));
    toc->SetCell(start, TocColumn::ResPath, QStringLiteral("index.html"));
    TreeNode* other = toc->AddChild(start);
    toc->SetCell(other, TocColumn::Toc, QStringLiteral("\u56ed\u827a"));
    toc->SetCell(other, TocColumn::ResPath, QStringLiteral("ch\\cp1251.htm"));
    return WriteTreeStream(*toc);
}

// A small site compiled by CompileBook onto a stand-in viewer program (a few
// program bytes and the viewer's icon image): pages in UTF-8, in a declared
// single-byte charset and with a byte-order mark, a text file and a picture.
QByteArray CompiledBook(bool withToc)
{
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site/"));
    const QStringList searched = {
        WriteSiteFile(site + "index.html",
                      "<html><head><meta charset=\"utf-8\"><title>Start</title></head>"
                      "<body><p>The garden \xe5\x9b\xad\xe8\x89\xba &amp; more</p>"
                      "<a href=\"ch/cp1251.htm\">on</a></body></html>"),
        WriteSiteFile(site + "ch/cp1251.htm",
                      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=windows-1251\"><title>\xc4\xe0</title></head>"
                      "<body>\xf1\xe0\xe4 the</body></html>"),
        WriteSiteFile(site + "bom.html", "\xff\xfe<\0p\0>\0t\0h\0e\0<\0/\0p\0>\0"),
        WriteSiteFile(site + "notes.txt", "plain notes, the end"),
    };
    const QStringList others = {WriteSiteFile(site + "pic.gif", "GIF89a\x01\0\x01\0\0\0\0;")};
    CompileJob job;
    job.Settings = NewProjectSettings();
    job.Settings.SourceInfo.SetSourceFolder(site);
    job.Settings.SourceInfo.SetOutputFile(dir.filePath(QStringLiteral("book.exe")));
    job.Settings.SourceInfo.SetStartFile(QStringLiteral("index.html"));
    if (withToc)
        job.Settings.TocTree = TocStream();
    job.IncludeList = searched + others;
    job.SearchList = searched;
    job.ViewerImagePath = WriteSiteFile(dir.filePath(QStringLiteral("viewer")), QByteArray(64, 'V') + ViewerIcon());
    job.BookKey = BookKey;
    job.Threads = 1;
    const CompileResult result = CompileBook(std::move(job), [](const QString&, int) { return true; });
    if (result.Outcome != CompileOutcome::Written)
        throw Error(QStringLiteral("The seed book was not compiled: %1").arg(result.Error));
    QFile book(dir.filePath(QStringLiteral("book.exe")));
    if (!book.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the seed book"));
    return book.readAll();
}

// An icon image of `width` x `width` pixels at `bits` per pixel: header,
// a full colour table, patterned pixels and a mask with its first row set.
QByteArray IconOf(int width, int bits)
{
    const auto stride = [width](int b) { return (width * b + 31) / 32 * 4; };
    const int colours = bits <= 8 ? 1 << bits : 0;
    QByteArray image(40 + 4 * colours + (stride(bits) + stride(1)) * width, '\0');
    char* header = image.data();
    qToLittleEndian<quint32>(40, header);
    qToLittleEndian<qint32>(width, header + 4);
    qToLittleEndian<qint32>(2 * width, header + 8);
    qToLittleEndian<quint16>(1, header + 12);
    qToLittleEndian<quint16>(quint16(bits), header + 14);
    for (qsizetype at = 40; at < image.size(); ++at)
        image[at] = char(at * 37);
    return image;
}

}  // namespace

void RunViewer(QByteArrayView input)
{
    const QString path = ScratchBook(input);
    viewer::ViewerBook::IsPlainViewer(path);
    std::optional<viewer::ViewerBook> book;
    try {
        book.emplace(path, BookKey);
    } catch (const Error&) {
        return;
    }
    viewer::DecodeIconImage(book->ReadIconImage());
    try {
        book->ReadSplash();
    } catch (const Error&) {}
    const QStringList searched = book->SearchedEntries();
    FetchPage(*book, book->StartEntry().section(u'#', 0, 0));
    for (const QString& entryName : searched) {
        Require(book->HasFile(entryName), "a searched entry is no file of the book");
        FetchPage(*book, entryName);
    }
    FetchPage(*book, QStringLiteral("no such page.html"));
    SearchBook(path);
}

QList<QByteArray> ViewerSeeds()
{
    return {CompiledBook(true), CompiledBook(false), QByteArray(64, 'V') + ViewerIcon()};
}

void RunIcon(QByteArrayView input)
{
    const QImage icon = viewer::DecodeIconImage(input);
    Require(icon.isNull() || (icon.width() >= 1 && icon.width() <= 256 && icon.height() >= 1 && icon.height() <= 256),
            "a decoded icon is larger than an icon can be");
}

QList<QByteArray> IconSeeds()
{
    QList<QByteArray> seeds = {ViewerIcon()};
    for (int bits : {1, 4, 8, 24, 32})
        seeds.append(IconOf(bits == 32 ? 16 : 9, bits));
    return seeds;
}

}  // namespace pw::fuzz
