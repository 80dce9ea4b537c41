// Time from a query to its results on a book of about a thousand pages: with
// the index stored in the book against building it from the pages when the
// book opens (what a book without one, and every book before, costs), side by
// side; and the size of the stored index as a share of the book.
//
// Usage: search_bench [FOLDER] [PAGES]
//   FOLDER  a folder of HTML pages (default: the Python documentation that
//           Debian's python3.11-doc installs); its pages are copied as often
//           as it takes to reach PAGES (default 1000)
#include "Error.h"
#include "compile/CompileBook.h"
#include "container/BookReader.h"
#include "container/BookSearchIndex.h"
#include "project/NewProject.h"

#include "BestOf.h"
#include "InstallValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace pw;

namespace {

constexpr int Rounds = 3;
const char* const Queries[] = {"classes", "list comprehension", "\"keyword argument\"", "asyncio event loop", "x"};

QStringList HtmlFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {"*.html", "*.htm"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Copies of the folder's pages, as copy0/..., copy1/..., until `pages`.
QStringList CopyPages(const QString& from, const QString& site, int pages)
{
    const QStringList sources = HtmlFiles(from);
    if (sources.isEmpty())
        throw Error(QStringLiteral("%1 holds no HTML pages").arg(from));
    QStringList copies;
    for (int i = 0; copies.size() < pages; ++i) {
        const QString source = sources[i % sources.size()];
        const QString target = site + QStringLiteral("copy%1/").arg(i / sources.size())
                               + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            throw Error(QStringLiteral("Cannot copy %1").arg(source));
        copies << target;
    }
    return copies;
}

void Compile(const QString& site, const QStringList& pages, const QString& book, const QString& viewer)
{
    CompileJob job;
    job.Settings = NewProjectSettings();
    job.Settings.SourceInfo.SetSourceFolder(site);
    job.Settings.SourceInfo.SetOutputFile(book);
    job.Settings.SourceInfo.SetStartFile(QDir(site).relativeFilePath(pages.first()));
    job.IncludeList = pages;
    job.SearchList = pages;
    job.ViewerImagePath = viewer;
    job.BookKey = install::BookKey;
    const CompileResult result = CompileBook(std::move(job), [](const QString&, int) { return true; });
    if (result.Outcome != CompileOutcome::Written)
        throw Error(QStringLiteral("The book was not compiled: %1").arg(result.Error));
}

bool Go(int, int)
{
    return true;
}

// Opening the book's search and answering `query`, as a reader's first query.
SearchResults FirstQuery(const QString& book, const char* query, bool stored)
{
    BookReader reader(book, install::BookKey);
    const std::unique_ptr<BookSearch> search = stored ? LoadStoredSearch(reader) : BuildBookSearch(reader, Go);
    if (!search)
        throw Error(QStringLiteral("No search index in %1").arg(book));
    return search->Find(query, 500);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        const QStringList args = app.arguments();
        const QString folder = args.value(1, "/usr/share/doc/python3.11/html");
        const int pageCount = args.size() > 2 ? args[2].toInt() : 1000;
        QTemporaryDir dir;
        const QString viewer = dir.filePath("viewer");
        QFile standIn(viewer);
        if (!standIn.open(QIODevice::WriteOnly) || standIn.write(QByteArray(1 << 20, 'V')) != 1 << 20)
            throw Error(QStringLiteral("Cannot write %1").arg(viewer));
        standIn.close();
        const QString site = dir.filePath("site/");
        const QStringList pages = CopyPages(folder, site, pageCount);
        const QString book = dir.filePath("book.exe");
        Compile(site, pages, book, viewer);

        BookReader reader(book, install::BookKey);
        const qint64 bookBytes = QFileInfo(book).size() - standIn.size();
        qint64 indexStored = 0;
        for (const TResEntry& entry : reader.Entries()) {
            if (entry.Name.startsWith(EntrySearchIndex) && !BookReader::IsPackedFile(entry))
                indexStored += entry.Size;  // its parts
        }
        const qint64 indexPlain = qint64(reader.ReadSearchIndex().value_or(std::vector<std::uint8_t>()).size());
        std::printf("%lld pages from %s\n", qlonglong(pages.size()), qPrintable(folder));
        std::printf("book without its viewer: %.2f MB; stored index %.2f MB (%.1f%% of it; %.2f MB plain)\n\n",
                    bookBytes / 1e6, indexStored / 1e6, 100.0 * indexStored / bookBytes, indexPlain / 1e6);

        std::printf("%-24s %8s %14s %14s %8s\n", "first query (ms)", "pages", "built at open", "stored index", "ratio");
        for (const char* query : Queries) {
            std::size_t builtTotal = 0, storedTotal = 0;
            const double built = BestOfSeconds(Rounds, [&] { builtTotal = FirstQuery(book, query, false).total; });
            const double stored = BestOfSeconds(Rounds, [&] { storedTotal = FirstQuery(book, query, true).total; });
            if (builtTotal != storedTotal)
                throw Error(QStringLiteral("The two indexes disagree on %1").arg(query));
            std::printf("%-24s %8zu %14.1f %14.1f %8.3f\n", query, storedTotal, built * 1e3, stored * 1e3,
                        stored / built);
        }

        const std::unique_ptr<BookSearch> search = LoadStoredSearch(reader);
        std::printf("\n%-24s %14s\n", "next queries (ms)", "stored index");
        for (const char* query : Queries)
            std::printf("%-24s %14.2f\n", query, BestOfSeconds(Rounds, [&] { search->Find(query, 500); }) * 1e3);
    } catch (const Error& error) {
        std::fprintf(stderr, "search_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
