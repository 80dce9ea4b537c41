// The compile, step by step.
#include "compile/CompileBook.h"

#include "Error.h"
#include "app/DebugLog.h"
#include "base/WholeFile.h"
#include "compile/CompileChecks.h"
#include "compile/IconChange.h"
#include "compile/SourceTree.h"
#include "container/BookReader.h"
#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/JpegToBitmap.h"
#include "container/ResFileAccess.h"
#include "container/SigningKey.h"
#include "container/StreamCodec.h"
#include "format/BookDigest.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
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

bool IsBook(const QString& path, const QByteArray& key)
{
    if (!QFileInfo(path).isFile())
        return false;  // opening a FIFO would wait for a writer
    try {
        BookReader book(path, key);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// The paths to pack: the include list less an earlier book at the output,
// which never goes into itself. An output that is any other input is refused.
QStringList FilesToPack(const CompileJob& job)
{
    const QString outputFile = job.Settings.SourceInfo.OutputFile();
    const QString output = ResolvedPath(outputFile);
    if (!job.ProjectFile.isEmpty() && ResolvedPath(job.ProjectFile) == output)
        throw Error(QStringLiteral("The book %1 would replace the project file").arg(outputFile));
    QStringList paths;
    for (const QString& path : job.IncludeList) {
        if (ResolvedPath(path) != output)
            paths << path;
        else if (!IsBook(path, job.BookKey))
            throw Error(QStringLiteral("The book %1 would replace the source file %2").arg(outputFile, path));
    }
    return paths;
}

// A compile that would pack nothing of what it lists has lost its sources:
// it must not replace a good book with an empty one.
void CheckSourcesThere(const CompileJob& job, const QStringList& paths)
{
    const QString folder = job.Settings.SourceInfo.SourceFolder();
    if (!QFileInfo(folder).isDir())
        throw Error(QStringLiteral("The source folder %1 does not exist; the book was not written").arg(folder));
    if (!IsListable(folder))
        throw Error(QStringLiteral("The source folder %1 cannot be read; the book was not written").arg(folder));
    const bool anyThere = std::any_of(paths.begin(), paths.end(), [](const QString& path) {
        return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    });
    if (!paths.isEmpty() && !anyThere)
        throw Error(QStringLiteral("None of the %1 files to pack is in %2 any more; the book was not written")
                        .arg(paths.size())
                        .arg(folder));
}

// A level out of range compiles at the default, as the window shows it.
quint8 CompressLevelOf(const TSourceInfo& source, QStringList& warnings)
{
    if (source.CompressLevel() <= LevelSmallest)
        return source.CompressLevel();
    warnings << QStringLiteral("The compression level %1 is unknown; the default level was used")
                    .arg(source.CompressLevel());
    return LevelDefault;
}

// The book file being built: a whole file in place of the output, with
// execute bits.
class BookFile {
public:
    explicit BookFile(const QString& outputFile) : m_file(outputFile, 0777) {}

    HostStream& Host() { return m_host; }
    void Commit() { m_file.Commit(); }

private:
    WholeFile m_file;
    FileHost m_host{m_file.Device(), m_file.Target()};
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

// The program in front of the container, as the finished book holds it
// (the starter with the author's icon), hashed in an entry the digest covers.
void AddProgramDigest(HostStream& host, qint64 programLength)
{
    const QByteArray program = host.Read(0, programLength);
    const digest::ProgramHash record{
        std::uint32_t(programLength),
        Sha256Of({{reinterpret_cast<const std::uint8_t*>(program.constData()), std::size_t(program.size())}})};
    const ByteVector image = digest::ProgramHashImage(record);
    TResFileAccess(host).AppendEntry(QByteArrayView(image.data(), qsizetype(image.size())), EntryProgramDigest);
}

// The digest closes the book: it hashes whatever entries were written before
// it, read back as they are stored.
void AddDigest(HostStream& host)
{
    TResFileAccess access(host);
    access.RemoveIndex();
    std::vector<digest::EntryHashes> hashes;
    for (const TResEntry& entry : access.Index().Entries()) {
        const QByteArray stored = entry.Size > 0 ? host.Read(entry.Offset, entry.Size) : QByteArray();
        const QByteArray name = entry.Name.toUtf8();
        hashes.push_back(digest::HashesOf(
            {name.constData(), std::size_t(name.size())},
            {reinterpret_cast<const std::uint8_t*>(entry.ExtraData.constData()), std::size_t(entry.ExtraData.size())},
            {reinterpret_cast<const std::uint8_t*>(stored.constData()), std::size_t(stored.size())}));
    }
    const ByteVector image = digest::DigestImage(hashes);
    access.AddEntry(QByteArrayView(image.data(), qsizetype(image.size())), EntryBookDigest);
    access.FlushIndex();
}

// The signature follows the digest and signs its stored bytes.
void AddSignature(HostStream& host, const SigningKey& key)
{
    TResFileAccess access(host);
    const std::optional<QByteArray> digest = access.ReadEntry(EntryBookDigest, nullptr, EntryFilter::WithoutExtraData);
    if (!digest)
        throw Error(QStringLiteral("The book has no digest to sign"));
    access.AppendEntry(SignatureEntry(key, *digest), EntryBookSignature);
}

// The paths less the files the compile cannot pack: those it leaves out by
// itself, and the blocking ones when the job says so; named in `leftOut`.
// Refuses the book, naming every blocking problem at once, otherwise.
QStringList LeaveOutProblems(const CompileJob& job, const QStringList& paths, QStringList& leftOut)
{
    const std::vector<FileProblem> problems = FileProblems(paths, job.Settings.SourceInfo.SourceFolder(),
                                                           job.UnreadableFolders);
    QStringList blocking;
    for (const FileProblem& problem : BlockingProblems(problems))
        blocking << ProblemLine(problem);
    if (!blocking.isEmpty() && !job.LeaveOutProblems)
        throw Error(
            QStringLiteral("These files cannot go into the book; no book was written:\n%1").arg(blocking.join(u'\n')));
    QSet<QString> left;
    for (const FileProblem& problem : problems) {
        leftOut << ProblemLine(problem);
        left.insert(problem.Path);
    }
    QStringList kept;
    for (const QString& path : paths)
        if (!left.contains(path))
            kept << path;
    return kept;
}

void RunSteps(CompileJob& job, const ProgressProc& progress, CompileResult& result)
{
    QStringList& warnings = result.Warnings;
    const TSourceInfo& source = job.Settings.SourceInfo;
    QStringList paths = FilesToPack(job);
    CheckSourcesThere(job, paths);
    paths = LeaveOutProblems(job, paths, result.LeftOut);
    for (const QString& path : paths) {
        if (LiesOutside(path, source.SourceFolder()))
            warnings << QStringLiteral("%1 %2").arg(path, OutsideReason());
    }
    Report(progress, QStringLiteral("Compile Begin"), 10);

    WriteLog(QStringLiteral("Compile :Load Dll"));
    // A key that cannot sign stops the compile before it has done any work.
    const QString& keyFile = job.Settings.SigningKeyFile;
    const std::optional<SigningKey> signingKey = keyFile.isEmpty() ? std::nullopt
                                                                   : std::optional(ReadKeyFile(keyFile, true));
    QByteArray viewer = ReadWholeFile(job.ViewerImagePath, QStringLiteral("viewer program"));
    const bool starterInFront = !job.StarterImagePath.isEmpty();
    QByteArray front = starterInFront ? ReadWholeFile(job.StarterImagePath, QStringLiteral("book starter")) : viewer;
    if (!starterInFront)
        viewer = QByteArray();
    const TViewerOption& viewerOption = job.Settings.ViewerOption;
    if (!viewerOption.NoIcon() && !job.IconImage.isEmpty())
        TIconChange().PutIconImage(front, job.IconImage);
    else if (!viewerOption.NoIcon() && !viewerOption.IconFile().isEmpty())
        TIconChange().ReplaceIcon(front, viewerOption.IconFile());
    BookFile book(source.OutputFile());
    book.Host().Append(front);
    const qint64 programLength = front.size();
    front = QByteArray();

    WriteProjectImage(book.Host(), job.Settings, SettingsImageFor::Book);
    WriteLog(QStringLiteral("Compile :Save complete"));
    Report(progress, QStringLiteral(" Save complete"), 10);

    TMakeBook maker;
    maker.Level = CompressLevelOf(source, warnings);
    maker.BookKey = job.BookKey;
    maker.Threads = job.Threads;
    maker.KnownTexts = &job.SearchTexts;
    WriteLog(QStringLiteral("Compile :Make Obj complete"));
    QStringList skipped;
    const bool packed = maker.PackFiles(book.Host(), source.SourceFolder(), progress, job.SearchList, paths, &skipped);
    for (const QString& path : skipped)
        result.LeftOut << ProblemLine({path, QStringLiteral("gone"), GoneReason(), false});
    if (packed)
        WriteLog(QStringLiteral("Compile :Write File complete"));
    Report(progress, QStringLiteral("Write File complete"), 10);
    if (!packed)
        throw Stopped();  // the book has no index; a later answer cannot change that

    WriteLog(QStringLiteral("Compile :FlashImage load begin"));
    AddSplash(book.Host(), job);
    // The viewer is a Linux program: a Windows book goes without.
    if (starterInFront && job.Settings.Platform == BookPlatform::Linux)
        AddViewer(book.Host(), std::exchange(viewer, QByteArray()));
    AddProgramDigest(book.Host(), programLength);
    AddDigest(book.Host());
    if (signingKey)
        AddSignature(book.Host(), *signingKey);

    WriteLog(QStringLiteral("Compile : AsyDone flush index"));
    Report(progress, QStringLiteral("Finished"), 10);

    book.Commit();
    WriteLog(QStringLiteral("Compile : Saved"));
}

void RunCompile(CompileJob& job, const ProgressProc& progress, CompileResult& result)
{
    try {
        TakeFromTree(job);
        WriteLog(QStringLiteral("Compile Begin"));
        RunSteps(job, progress, result);
    } catch (const Stopped&) {
        result.Outcome = CompileOutcome::Stopped;
    } catch (const Error& error) {
        result.Outcome = CompileOutcome::Failed;
        result.Error = error.message();
    } catch (const std::bad_alloc&) {
        result.Outcome = CompileOutcome::Failed;
        result.Error = QStringLiteral("Out of memory");
    }
    if (result.Outcome == CompileOutcome::Failed)
        WriteLog(QStringLiteral("Save Error"));
}

}  // namespace

void TakeFromTree(CompileJob& job)
{
    TreeModel* tree = std::exchange(job.SourceTree, nullptr);
    if (!tree)
        return;
    job.UnreadableFolders = GetUnreadableFolders(*tree);
    if (!job.Settings.SourceInfo.StartFile().isEmpty())
        return;
    ChooseStartPage(*tree);
    job.Settings.SourceInfo.SetStartFile(GetStartPage(*tree, job.Settings.SourceInfo.SourceFolder()));
    job.Settings.SourceTree = tree->NodeCount() > 0 ? WriteTreeStream(*tree) : QByteArray();
}

QString StarterFileFor(BookPlatform platform)
{
    return platform == BookPlatform::Windows ? WindowsStarterFileName : StarterFileName;
}

QString BookFileName(const QString& path, BookPlatform platform)
{
    if (platform != BookPlatform::Windows || path.isEmpty()
        || path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".exe");
}

CompileResult CompileBook(CompileJob job, const ProgressProc& progress)
{
    CompileResult result{CompileOutcome::Written, {}, {}, {}};
    if (job.Settings.SourceInfo.SourceFolder().isEmpty())
        result.Outcome = CompileOutcome::NoSourceFolder;
    else
        RunCompile(job, progress, result);
    WriteLog(QStringLiteral("Compile : Cleaned"));
    return result;
}

}  // namespace pw
