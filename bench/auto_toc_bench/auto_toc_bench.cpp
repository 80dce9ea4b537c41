// "Auto TOC" over a folder of pages against just reading those pages, in the
// same run: the core routine alone, and the window's run on a worker thread
// with its progress dialog. Both build the same contents, which is checked.
// Usage: auto_toc_bench [PAGES | FOLDER]   (default 3000 generated pages;
// runs offscreen unless a platform is set)
#include "compile/SourceTree.h"
#include "project/TocEditing.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"
#include "ui/AutoTocRun.h"

#include "../BestOf.h"
#include "../PageFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int PagesPerChapter = 40;

// PAGES pages of about 12 KB, each with a title, forty to a chapter folder.
void MakeFolder(const QString& root, int pages)
{
    QByteArray body;
    for (int line = 0; line < 200; ++line)
        body += "<p>Some words of the page, a <a href=\"x.html\">link</a> and <b>bold</b> text.</p>\n";
    for (int i = 0; i < pages; ++i) {
        const QString folder = root + QStringLiteral("part%1/chapter%2/").arg(i / 1000).arg(i / PagesPerChapter);
        if (i % PagesPerChapter == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("page%1.html").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write("<html><head><meta charset=\"utf-8\"><title>Page " + QByteArray::number(i)
                   + "</title></head><body>\n" + body + "</body></html>\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    const QString root = PageFolder(argument, dir, 3000, MakeFolder);

    std::unique_ptr<pw::TreeModel> source = pw::NewSourceTree();
    pw::LoadSourceFolder(*source, root);
    const QStringList pages = IncludedPages(*source);
    if (pages.isEmpty()) {
        std::fputs("no pages in the folder\n", stderr);
        return 1;
    }

    qint64 bytes = 0;
    const double readSeconds = BestOfSeconds(3, [&] { bytes = ReadPages(pages); });
    std::unique_ptr<pw::TreeModel> toc = pw::NewTocTree();
    const double autoSeconds = BestOfSeconds(3, [&] { pw::AutoToc(*source, *toc, root); });
    std::unique_ptr<pw::TreeModel> windowToc;
    const double windowSeconds = BestOfSeconds(3, [&] { windowToc = pw::RunAutoToc(nullptr, *source, root); });
    if (!windowToc || pw::WriteTreeStream(*windowToc) != pw::WriteTreeStream(*toc)) {
        std::fputs("the window's run built different contents\n", stderr);
        return 1;
    }

    const double count = pages.size();
    std::printf("%lld pages, %.1f MB, %d contents entries\n", static_cast<long long>(pages.size()), bytes / 1e6,
                toc->NodeCount());
    std::printf("read the pages (QFile::readAll):     %9.0f pages/s\n", count / readSeconds);
    std::printf("AutoToc (core, this thread):         %9.0f pages/s\n", count / autoSeconds);
    std::printf("RunAutoToc (worker and dialog):      %9.0f pages/s\n", count / windowSeconds);
    std::printf("ratio AutoToc / read:                %9.2f\n", readSeconds / autoSeconds);
    return 0;
}
