// The book checker and the contents by links over a folder of pages, against
// plain reading of those pages (QFile::readAll) and against reading them and
// decoding their charset, in the same run. Also the peak memory.
// Usage: check_bench [PAGES | FOLDER]   (default 20000 generated pages)
#include "compile/BookCheck.h"
#include "compile/SourceTree.h"
#include "page/HtmlDecoder.h"
#include "project/ReadingOrder.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"

#include "BestOf.h"
#include "PageFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Times four passes over one folder: reading its pages, reading and decoding them, CheckBook, and
// LinksToc. main gets the folder from PageFolder, which calls MakeFolder unless the argument is a
// folder, then loads the tree and lists the pages once, outside the timed parts. Peak memory only
// grows, so PeakMegabytes is called at fixed points between the passes and the order of the steps
// matters. Rates are printed only when CheckBook reports as many pages as were listed.
constexpr int PagesPerChapter = 50;

// PAGES pages of about 10 KB in chapter folders: a header on every page,
// links to the next pages and into the chapter's index, fragments, a picture.
void MakeFolder(const QString& root, int pages)
{
    QDir().mkpath(root + QStringLiteral("img"));
    QFile picture(root + QStringLiteral("img/p.png"));
    if (!picture.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(picture.fileName()));
    // The pages only link to the picture, so a file of three bytes is enough as a target.
    picture.write("png");
    QByteArray text;
    // The ids run from p0 to p99, so the fragment #p3 exists on each page.
    for (int line = 0; line < 100; ++line)
        text += "<p id=\"p" + QByteArray::number(line)
                + "\">Some words of the page, <b>bold</b> and <i>more</i> words.</p>\n";
    for (int i = 0; i < pages; ++i) {
        const int chapter = i / PagesPerChapter;
        const QString folder = root + QStringLiteral("ch%1/").arg(chapter);
        // The first page of a chapter makes its folder: page 0 makes ch0, page 50 makes ch1.
        // QFile::open would fail without it.
        if (i % PagesPerChapter == 0)
            QDir().mkpath(folder);
        // Page 0 becomes the index in the root, so ch0 holds pages 1 to 49.
        QFile file(i == 0 ? root + QStringLiteral("index.html") : folder + QStringLiteral("page%1.html").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        const QByteArray next = QByteArray::number(i + 1);
        // The link is relative to the page's own folder, and index.html lies one level above ch0.
        const QByteArray prefix = i == 0 ? "ch0/" : "";
        // The last link starts at the root and takes the chapter of page i + 1: page 49 in ch0
        // points to /ch1/page50.html.
        file.write("<html><head><meta charset=\"utf-8\"><title>Page " + QByteArray::number(i) +
                   " - Bench</title></head><body><nav><a href=\"/index.html\">Home</a></nav>\n" + text +
                   "<a href=\"" + prefix + "page" + next + ".html#p3\">next</a> <img src=\"/img/p.png\">"
                   "<a href=\"/ch" + QByteArray::number((i + 1) / PagesPerChapter) + "/page" + next + ".html\">on</a>"
                   "</body></html>\n");
    }
}

// The largest resident size so far. Linux gives ru_maxrss in units of 1024 bytes, so 204800
// becomes 200.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    const QString root = PageFolder(argument, dir, 20000, MakeFolder);
    std::unique_ptr<pw::TreeModel> tree = pw::NewSourceTree();
    pw::LoadSourceFolder(*tree, root);
    pw::ChooseStartPage(*tree);
    const QStringList pages = IncludedPages(*tree);
    // An argument that is neither a folder nor a number counts as 0 pages and ends here.
    if (pages.isEmpty()) {
        std::fputs("no pages in the folder\n", stderr);
        return 1;
    }
    // Taken once the tree is loaded, so the tree's own memory belongs to the base.
    const long baseMegabytes = PeakMegabytes();

    qint64 bytes = 0;
    const double readSeconds = BestOfSeconds(3, [&] { bytes = ReadPages(pages); });
    const double decodeSeconds = BestOfSeconds(3, [&] { ReadPages(pages, true); });
    pw::CheckReport report;
    const double checkSeconds = BestOfSeconds(3, [&] { report = pw::CheckBook({tree.get(), root, {}, nullptr}); });
    // Taken before LinksToc, whose memory would otherwise count towards the check.
    const long checkMegabytes = PeakMegabytes();
    std::unique_ptr<pw::TreeModel> toc = pw::NewTocTree();
    const double tocSeconds = BestOfSeconds(1, [&] { pw::LinksToc(*tree, *toc, root); });
    if (report.Pages != pages.size()) {
        std::fprintf(stderr, "the check read %d of %lld pages\n", report.Pages, static_cast<long long>(pages.size()));
        return 1;
    }

    const double count = pages.size();
    std::printf("%lld pages, %.1f MB; %d errors, %d warnings, %d notes; %d contents entries\n",
                static_cast<long long>(pages.size()), bytes / 1e6, report.Count(pw::Severity::Error),
                report.Count(pw::Severity::Warning), report.Count(pw::Severity::Note), toc->NodeCount());
    std::printf("read the pages (QFile::readAll):   %9.0f pages/s %7.1f MB/s\n", count / readSeconds,
                bytes / 1e6 / readSeconds);
    std::printf("read and decode the pages:         %9.0f pages/s %7.1f MB/s\n", count / decodeSeconds,
                bytes / 1e6 / decodeSeconds);
    std::printf("CheckBook:                         %9.0f pages/s %7.1f MB/s\n", count / checkSeconds,
                bytes / 1e6 / checkSeconds);
    std::printf("LinksToc:                          %9.0f pages/s %7.1f MB/s\n", count / tocSeconds,
                bytes / 1e6 / tocSeconds);
    // Times are divided the other way round to give a ratio of speeds: 2 s of reading against 8 s
    // of checking prints 0.250.
    std::printf("ratio CheckBook / read:            %9.3f\n", readSeconds / checkSeconds);
    std::printf("ratio CheckBook / read and decode: %9.3f\n", decodeSeconds / checkSeconds);
    std::printf("peak memory: %ld MB before the check, %ld MB after it\n", baseMegabytes, checkMegabytes);
    return 0;
}
