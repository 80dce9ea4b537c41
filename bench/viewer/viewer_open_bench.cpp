// Time to the first page of a book against the size of the book: a small
// book and two of a few hundred MB (many 1 MB files; a few large ones) are
// opened side by side. Opening reads the index, the settings and the start
// page only, so the time may grow a little with the number of files (the
// index lists them) but not with their size.
//
// Usage: viewer_open_bench [MB] [VIEWER]
//   MB      size of each large book's other files (default 300)
//   VIEWER  interface.dll, to time the whole program (--render) as well;
//           default: interface.dll beside this program, skipped when missing
#include "Error.h"
#include "compile/CompileBook.h"
#include "project/NewProject.h"
#include "viewer/ViewerBook.h"

#include "InstallValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace pw;

namespace {

constexpr int Rounds = 5;

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Error(QStringLiteral("Cannot write %1").arg(path));
}

// A site of one start page and `count` incompressible files of
// `fileMegabytes` each, compiled without compression into `book`.
void MakeBook(const QString& folder, const QString& book, int count, int fileMegabytes, const QString& viewer)
{
    const QString site = folder + "/site/";
    WriteFile(site + "index.html", "<html><head><title>Start</title></head><body><p>First page</p></body></html>");
    QStringList files = {site + "index.html"};
    QByteArray data(qsizetype(fileMegabytes) << 20, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        QRandomGenerator(quint32(i)).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        files << site + QStringLiteral("data/file%1.bin").arg(i);
        WriteFile(files.last(), data);
    }
    CompileJob job;
    job.Settings = NewProjectSettings();
    job.Settings.SourceInfo.SetSourceFolder(site);
    job.Settings.SourceInfo.SetOutputFile(book);
    job.Settings.SourceInfo.SetStartFile("index.html");
    job.Settings.SourceInfo.SetCompressLevel(0);
    job.IncludeList = files;
    job.SearchList = {files.first()};
    job.ViewerImagePath = viewer;
    job.BookKey = install::BookKey;
    const CompileResult result = CompileBook(std::move(job), [](const QString&, int) { return true; });
    if (result.Outcome != CompileOutcome::Written)
        throw Error(QStringLiteral("The book was not compiled: %1").arg(result.Error));
    QDir(site).removeRecursively();
}

// Best of `rounds` of `run`, in milliseconds.
double Best(int rounds, const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Opening the book and fetching its start page, as the viewer does first.
double OpenTime(const QString& book)
{
    return Best(Rounds, [&] {
        viewer::ViewerBook opened(book, install::BookKey);
        if (!opened.Fetch(opened.StartEntry()).Bytes.contains("First page"))
            throw Error(QStringLiteral("The start page of %1 did not come back").arg(book));
    });
}

// The whole program: start, open, render the start page, exit.
double ProgramTime(const QString& book, const QString& png)
{
    return Best(3, [&] {
        QProcess process;
        process.start(book, {"--render", png});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            throw Error(
                QStringLiteral("%1 did not render: %2").arg(book, QString::fromUtf8(process.readAllStandardError())));
    });
}

void Row(const char* what, double small, double large)
{
    std::printf("%-36s %10.2f %10.2f %8.2f\n", what, small, large, large / small);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        const QStringList args = app.arguments();
        const int megabytes = args.size() > 1 ? args[1].toInt() : 300;
        const QString viewer = args.size() > 2 ? args[2] : QCoreApplication::applicationDirPath() + "/interface.dll";
        const bool haveViewer = QFile::exists(viewer);
        QTemporaryDir dir;
        const QString standIn = dir.filePath("viewer");
        WriteFile(standIn, QByteArray(1 << 20, 'V'));
        const QString program = haveViewer ? viewer : standIn;
        std::printf("Building a small book and two with %d MB of other files...\n", megabytes);
        const QString small = dir.filePath("small.exe");
        const QString many = dir.filePath("many.exe");
        const QString few = dir.filePath("few.exe");
        MakeBook(dir.filePath("small"), small, 0, 1, program);
        MakeBook(dir.filePath("many"), many, megabytes, 1, program);
        MakeBook(dir.filePath("few"), few, 3, std::max(1, megabytes / 3), program);
        std::printf("book sizes (MB): small %.1f, %d x 1 MB %.1f, 3 x %d MB %.1f\n\n", QFileInfo(small).size() / 1e6,
                    megabytes, QFileInfo(many).size() / 1e6, std::max(1, megabytes / 3), QFileInfo(few).size() / 1e6);
        std::printf("%-36s %10s %10s %8s\n", "time to first page (ms)", "small", "large", "ratio");
        const double smallOpen = OpenTime(small);
        Row("open + start page, many files", smallOpen, OpenTime(many));
        Row("open + start page, few big files", smallOpen, OpenTime(few));
        if (haveViewer) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            const double smallRun = ProgramTime(small, dir.filePath("s.png"));
            Row("whole program --render, many files", smallRun, ProgramTime(many, dir.filePath("m.png")));
            Row("whole program --render, few big", smallRun, ProgramTime(few, dir.filePath("f.png")));
        } else {
            std::printf("(no %s: the program was not timed)\n", qPrintable(viewer));
        }
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
