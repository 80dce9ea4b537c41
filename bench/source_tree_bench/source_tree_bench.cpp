// Scan-and-show of a source folder of 20,000 files on the basic settings
// page (scan into the file tree, the item model's reset, a QTreeView with
// every folder open, painted once), against a plain recursive directory
// walk of the same folder in the same run.
// Usage: source_tree_bench [FILES]   (runs offscreen unless a platform is set)
#include "tree/TreeModel.h"
#include "ui/FrmSource.h"

#include "../BestOf.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int FilesPerFolder = 100;

// FILES files in folders of 100, the folders two levels deep.
int MakeFolder(const QString& root, int files)
{
    int folders = 0;
    for (int i = 0; i < files; ++i) {
        if (i % FilesPerFolder == 0) {
            QDir().mkpath(root + QStringLiteral("part%1/chapter%2").arg(i / 1000).arg(i / FilesPerFolder));
            folders += (i % 1000 == 0) ? 2 : 1;
        }
        QFile file(root + QStringLiteral("part%1/chapter%2/page%3.html").arg(i / 1000).arg(i / FilesPerFolder).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    return folders;
}

int WalkFolder(const QString& root)
{
    int entries = 0;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        ++entries;
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/site/");
    const int folders = MakeFolder(root, files);

    pw::TfrmSource page;
    page.resize(900, 700);
    page.show();
    QCoreApplication::processEvents();
    auto* view = page.findChild<QTreeView*>(QStringLiteral("tvlSource"));

    int walked = 0;
    const double walkMs = BestOfSeconds(5, [&] { walked = WalkFolder(root); }) * 1000;
    const double showMs = BestOfSeconds(5,
                                        [&] {
                                            page.LoadSourceFolder(root);
                                            page.ChooseStartPage();
                                            view->scrollToBottom();
                                            page.repaint();
                                        })
                          * 1000;
    const int nodes = page.SourceTree().NodeCount();
    if (walked != files + folders || nodes != walked + 1) {
        std::fprintf(stderr, "count mismatch: walked %d, tree %d, expected %d\n", walked, nodes, files + folders);
        return 1;
    }
    std::printf("%d files in %d folders\n", files, folders);
    std::printf("directory walk (QDirIterator):      %8.1f ms\n", walkMs);
    std::printf("scan and show (page, model, view):   %8.1f ms\n", showMs);
    std::printf("ratio scan-and-show / walk:          %8.1f x\n", showMs / walkMs);
    return 0;
}
