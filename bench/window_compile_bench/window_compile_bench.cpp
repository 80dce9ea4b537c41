// The window's compile (worker thread, progress window, offscreen) against
// the same compile as pwbook runs it, over one folder in the same run,
// alternating, median of the runs. Both books must be identical.
// Usage: window_compile_bench FOLDER [RUNS] [LEVEL]   (default 5 runs, level 2)
#include "compile/CompileBook.h"
#include "compile/SourceTree.h"
#include "project/NewProject.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"
#include "../FolderJob.h"
#include "ui/CompileThread.h"
#include "ui/ProgressWindow.h"

#include "InstallValues.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace pw;

// A file that cannot be opened reads as empty; main tests for that before it trusts the
// comparison.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double Seconds(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: of 4 values, the third smallest. The list must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isDir()) {
        std::fputs("usage: window_compile_bench FOLDER [RUNS] [LEVEL]\n", stderr);
        return 1;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
    // At least one run, since Median needs a value.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int level = argc > 3 ? atoi(argv[3]) : 2;
    QTemporaryDir work;
    const QString viewer = work.filePath("interface.dll"), book = work.filePath("book.exe");
    QFile viewerFile(viewer);
    if (!viewerFile.open(QIODevice::WriteOnly) || viewerFile.write("#!fake viewer\n") < 0)
        return 1;
    // Closing flushes the bytes to disk before a compile reads the file by its path.
    viewerFile.close();
    // The book names its own file, so both write the same one in turn.
    const CompileJob job = FolderJob(folder, book, viewer, level);
    QByteArray coreBytes, windowBytes;

    std::vector<double> core, window;
    // Alternating spreads slow changes, such as a file cache warming up, over both sides instead
    // of favouring one.
    for (int run = 0; run < runs; ++run) {
        core.push_back(Seconds([&] { CompileBook(job, [](const QString&, int) { return true; }); }));
        coreBytes = ReadAll(book);
        // The time includes creating the thread and the window, not just the compile. The bar is
        // declared after the worker it points to, so it is destroyed first.
        window.push_back(Seconds([&] {
            TTProgress worker([&job](TTProgress& thread) {
                CompileBook(job,
                            [&thread](const QString& stage, int steps) { return thread.ReportProgress(stage, steps); });
            });
            TfrmBar bar;
            bar.StartWork(int(job.IncludeList.size()) + 100, QStringLiteral("Compiling..."), &worker,
                          QStringLiteral("Cancel"));
            bar.exec();
            // The window may close before the thread has ended. Waiting keeps the worker alive
            // until its compile is done, and the book is read back only after that.
            worker.wait();
        }));
        windowBytes = ReadAll(book);
    }
    // Compares the books of the last round. Two failed reads would be equal, hence the separate
    // test for empty bytes.
    if (coreBytes.isEmpty() || coreBytes != windowBytes) {
        std::fputs("the window's book differs from pwbook's\n", stderr);
        return 1;
    }
    std::printf("%lld files, level %d, median of %d runs, alternating\n",
                static_cast<long long>(job.IncludeList.size()), level, runs);
    std::printf("compile as pwbook (CompileBook):       %7.3f s\n", Median(core));
    std::printf("window (worker and progress window):   %7.3f s\n", Median(window));
    // Above 1 the window is slower than the plain compile.
    std::printf("ratio window / pwbook:                 %7.2f\n", Median(window) / Median(core));
    return 0;
}
