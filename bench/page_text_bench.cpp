// Page text, links and title per core: the one-pass scan against gumbo's
// tree walks, side by side on the same pages in one run.
//
//   page_text_bench [FOLDER] [RUNS]
//
// FOLDER defaults to Debian's python3.11-doc (/usr/share/doc/python3.11/html);
// every *.html below it is read into memory first. Each way reads every page
// once per run on one thread; the best of RUNS (default 5) counts. The two
// ways' anchors, references and text without blanks are compared page by
// page first (PageScanTest holds them to it): a mismatch ends the program.
#include "BestOf.h"
#include "page/HtmlTitle.h"
#include "page/PageLinks.h"
#include "page/PageScan.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <vector>

using namespace pw;

namespace {

std::vector<QByteArray> ReadPages(const QString& folder)
{
    std::vector<QByteArray> pages;
    for (QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            pages.push_back(file.readAll());
    }
    return pages;
}

bool SameTitlesAndAnchors(const std::vector<QByteArray>& pages)
{
    for (const QByteArray& page : pages) {
        PageText treeText, scanText;
        const PageLinks tree = ReadPageLinksFromTree(page, &treeText);
        const PageLinks scan = ReadPageLinks(page, &scanText);
        if (tree.Title != scan.Title || tree.Anchors != scan.Anchors || tree.References.size() != scan.References.size()
            || QByteArray(treeText.Body).replace(' ', "") != QByteArray(scanText.Body).replace(' ', ""))
            return false;
    }
    return true;
}

void Report(const char* what, qint64 bytes, BestTimes times, BestTimes baseline)
{
    std::printf("%-44s %8.1f %8.1f  %6.2fx\n", what, bytes / times.wall / 1e6, bytes / times.cpu / 1e6,
                baseline.cpu / times.cpu);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral("/usr/share/doc/python3.11/html");
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const std::vector<QByteArray> pages = ReadPages(folder);
    qint64 bytes = 0;
    for (const QByteArray& page : pages)
        bytes += page.size();
    if (pages.empty()) {
        std::fprintf(stderr, "page_text_bench: no pages in %s (apt-get install python3.11-doc)\n", qPrintable(folder));
        return 1;
    }
    if (!SameTitlesAndAnchors(pages)) {
        std::fprintf(stderr, "page_text_bench: the scan and the tree disagree on a page of %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("%zu pages, %.1f MB, best of %d runs, one thread\n", pages.size(), bytes / 1e6, runs);
    volatile qsizetype sink = 0;
    const BestTimes tree = BestOfTimes(runs, [&] {
        for (const QByteArray& page : pages) {
            PageText text;
            sink = sink + ReadPageLinksFromTree(page, &text).References.size() + text.Body.size();
        }
    });
    const BestTimes scan = BestOfTimes(runs, [&] {
        for (const QByteArray& page : pages) {
            PageText text;
            sink = sink + ReadPageLinks(page, &text).References.size() + text.Body.size();
        }
    });
    const BestTimes textOnly = BestOfTimes(runs, [&] {
        for (const QByteArray& page : pages)
            sink = sink + ExtractPageText(page).Body.size();
    });
    const BestTimes treeTextOnly = BestOfTimes(runs, [&] {
        for (const QByteArray& page : pages)
            sink = sink + ExtractPageTextFromTree(page).Body.size();
    });
    const BestTimes titles = BestOfTimes(runs, [&] {
        for (const QByteArray& page : pages)
            sink = sink + ReadHtmlTitle(page).size();
    });
    std::printf("%-44s %8s %8s  %7s\n", "MB/s (wall, thread CPU), ratio by CPU", "wall", "cpu", "x");
    Report("gumbo tree: text, links, title (baseline)", bytes, tree, tree);
    Report("scan: text, links, title", bytes, scan, tree);
    Report("gumbo tree: text and title", bytes, treeTextOnly, tree);
    Report("scan: text and title", bytes, textOnly, tree);
    Report("title (ReadHtmlTitle, decoding included)", bytes, titles, tree);
    return 0;
}
