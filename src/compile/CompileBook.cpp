// The compile, step by step.
#include "compile/CompileBook.h"

#include "Error.h"
#include "compile/IconChange.h"
#include "compile/SourceTree.h"
#include "container/EntryNames.h"
#include "container/HostStream.h"
#include "container/JpegToBitmap.h"
#include "container/ResFileAccess.h"
#include "container/StreamCodec.h"
#include "text/DebugLog.h"
#include "tree/TreeModel.h"
#include "tree/TreeStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <utility>

namespace pw {

namespace {

// Thrown by a step when progress answered stop.
struct Stopped {};

void Report(const ProgressProc& progress, const QString& stage, int steps)
{
    if (!progress(stage, steps))
        throw Stopped();
}

QByteArray ReadWholeFile(const QString& path, const QString& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the %1 %2: %3").arg(what, path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the %1 %2: %3").arg(what, path, file.errorString()));
    return bytes;
}

// The paths to pack: the include list less the book being written, which
// never goes into itself.
QStringList FilesToPack(const QStringList& includeList, const QString& outputFile)
{
    const QString output = QFileInfo(outputFile).absoluteFilePath();
    QStringList paths;
    for (const QString& path : includeList) {
        if (QFileInfo(path).absoluteFilePath() != output)
            paths << path;
    }
    return paths;
}

// The book file being built: a temporary file in the output's folder.
class BookFile {
public:
    explicit BookFile(const QString& outputFile) : m_outputFile(outputFile)
    {
        if (outputFile.isEmpty())
            throw Error(QStringLiteral("No book file name is set"));
        const QFileInfo info(outputFile);
        m_file.setFileTemplate(info.absolutePath() + QStringLiteral("/.%1.XXXXXX").arg(info.fileName()));
        if (!m_file.open())
            throw Error(QStringLiteral("Cannot create the book %1: %2").arg(outputFile, m_file.errorString()));
    }

    HostStream& Host() { return m_host; }

    // Puts the finished book in place of the output file, with execute bits.
    void Commit()
    {
        if (!m_file.flush())
            throw Error(QStringLiteral("Cannot write the book %1: %2").arg(m_outputFile, m_file.errorString()));
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                              QFileDevice::ExeOther);
        if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_outputFile).constData()) != 0)
            throw Error(QStringLiteral("Cannot write the book %1: %2").arg(m_outputFile, qt_error_string(errno)));
        m_file.setAutoRemove(false);
    }

private:
    QString m_outputFile;
    QTemporaryFile m_file;
    FileHost m_host{m_file};
};

void AddSplash(HostStream& host, const CompileJob& job)
{
    const TViewerOption& viewer = job.Settings.ViewerOption;
    const QString splashFile = viewer.SplashFile();
    const QString extension = QFileInfo(splashFile).suffix().toLower();
    if (viewer.NoSplash() || splashFile.isEmpty())
        return;
    QByteArray picture = ReadWholeFile(splashFile, QStringLiteral("splash picture"));
    if (extension == u"jpg" || extension == u"jpeg")
        picture = JpegToBitmap(picture);
    WriteLog(QStringLiteral("Compile :FlashImage ") + splashFile);
    WriteLog(QStringLiteral("Compile :FlashImage size") + QString::number(picture.size()));
    QByteArray payload = CompressStream(picture, job.Settings.SourceInfo.CompressLevel());
    EncipherStream(payload, job.BookKey);
    TResFileAccess(host).AppendEntry(payload, EntrySplash);
}

// The viewer travels behind a starter as an entry of its own, compressed.
void AddViewer(HostStream& host, const QByteArray& viewer)
{
    WriteLog(QStringLiteral("Compile :Viewer size") + QString::number(viewer.size()));
    TResFileAccess(host).AppendEntry(CompressStream(viewer, LevelDefault), EntryViewer);
}

void RunSteps(CompileJob& job, const ProgressProc& progress)
{
    const TSourceInfo& source = job.Settings.SourceInfo;
    Report(progress, QStringLiteral("Compile Begin"), 10);

    WriteLog(QStringLiteral("Compile :Load Dll"));
    QByteArray viewer = ReadWholeFile(job.ViewerImagePath, QStringLiteral("viewer program"));
    const bool starterInFront = !job.StarterImagePath.isEmpty();
    QByteArray front = starterInFront ? ReadWholeFile(job.StarterImagePath, QStringLiteral("book starter")) : viewer;
    if (!starterInFront)
        viewer = QByteArray();
    const TViewerOption& viewerOption = job.Settings.ViewerOption;
    if (!viewerOption.NoIcon() && !viewerOption.IconFile().isEmpty())
        TIconChange().ReplaceIcon(front, viewerOption.IconFile());
    BookFile book(source.OutputFile());
    book.Host().Append(front);
    front = QByteArray();

    WriteProjectImage(book.Host(), job.Settings);
    WriteLog(QStringLiteral("Compile :Save complete"));
    Report(progress, QStringLiteral(" Save complete"), 10);

    TMakeBook maker;
    maker.Level = source.CompressLevel();
    maker.BookKey = job.BookKey;
    maker.Threads = job.Threads;
    WriteLog(QStringLiteral("Compile :Make Obj complete"));
    const bool packed = maker.PackFiles(book.Host(), source.SourceFolder(), progress, job.SearchList,
                                        FilesToPack(job.IncludeList, source.OutputFile()));
    WriteLog(QStringLiteral("Compile :Write File complete"));
    Report(progress, QStringLiteral("Write File complete"), 10);
    if (!packed)
        throw Stopped();  // the book has no index; a later answer cannot change that

    WriteLog(QStringLiteral("Compile :FlashImage load begin"));
    AddSplash(book.Host(), job);
    if (starterInFront)
        AddViewer(book.Host(), std::exchange(viewer, QByteArray()));

    WriteLog(QStringLiteral("Compile : AsyDone flush index"));
    Report(progress, QStringLiteral("Finished"), 10);

    book.Commit();
    WriteLog(QStringLiteral("Compile : Saved"));
}

}  // namespace

void MarkStartPage(CompileJob& job)
{
    TreeModel* tree = std::exchange(job.SourceTree, nullptr);
    if (!job.Settings.SourceInfo.StartFile().isEmpty() || !tree)
        return;
    ChooseStartPage(*tree);
    job.Settings.SourceInfo.SetStartFile(GetStartPage(*tree, job.Settings.SourceInfo.SourceFolder()));
    job.Settings.SourceTree = tree->NodeCount() > 0 ? WriteTreeStream(*tree) : QByteArray();
}

CompileResult CompileBook(CompileJob job, const ProgressProc& progress)
{
    if (job.Settings.SourceInfo.SourceFolder().isEmpty())
        return {CompileOutcome::NoSourceFolder, {}};
    CompileResult result{CompileOutcome::Written, {}};
    try {
        MarkStartPage(job);
        WriteLog(QStringLiteral("Compile Begin"));
        RunSteps(job, progress);
    } catch (const Stopped&) {
        result.Outcome = CompileOutcome::Stopped;
    } catch (const Error& error) {
        result = {CompileOutcome::Failed, error.message()};
    } catch (const std::bad_alloc&) {
        result = {CompileOutcome::Failed, QStringLiteral("Out of memory")};
    }
    if (result.Outcome == CompileOutcome::Failed)
        WriteLog(QStringLiteral("Save Error"));
    WriteLog(QStringLiteral("Compile : Cleaned"));
    return result;
}

}  // namespace pw
