// pwbook's commands over the core library.
#include "cli/Commands.h"

#include "Error.h"
#include "cli/ProgressBar.h"
#include "compile/CompileBook.h"
#include "compile/SourceTree.h"
#include "container/BookReader.h"
#include "container/ExtractBook.h"
#include "container/ShortText.h"
#include "project/NewProject.h"
#include "project/OpenProject.h"
#include "project/ProjectFile.h"
#include "project/SettingsJson.h"
#include "project/TocEditing.h"
#include "project/TocTree.h"
#include "text/SysUtils.h"
#include "tree/TreeModel.h"
#include "tree/TreeStream.h"

#include "InstallValues.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>
#include <unistd.h>

namespace pw::cli {

namespace {

const QCommandLineOption OutputOption({"o", "output"}, "The book file to write.", "BOOK");
const QCommandLineOption ViewerOption("viewer", "The viewer program to build the book on.", "FILE");
const QCommandLineOption QuietOption("quiet", "Show no progress bar.");
const QCommandLineOption LevelOption("level", "Compression: default, none, fastest or smallest.", "LEVEL", "default");
const QCommandLineOption SaveProjectOption("save-project", "Also save the project to FILE.", "FILE");
const QCommandLineOption TocOption("toc", "\"auto\": a table of contents from the folders and page titles.", "MODE");
const QCommandLineOption IncludeHiddenOption("include-hidden", "Also pack hidden files and editor backups.");
const QCommandLineOption AllowOutsideOption("allow-outside",
                                            "Compile a project that reaches outside its source folder.");

QByteArray BookKey() { return QByteArray(install::BookKey); }

void Print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

// Parses the arguments after the command name; throws Error on a mistake.
QStringList Parse(QCommandLineParser& parser, const QStringList& args, const QList<QCommandLineOption>& options,
                  int positionals, const char* usage)
{
    parser.addOptions(options);
    if (!parser.parse(QStringList{"pwbook"} + args))
        throw Error(parser.errorText());
    if (parser.positionalArguments().size() != positionals)
        throw Error(QStringLiteral("Usage: pwbook %1").arg(usage));
    return parser.positionalArguments();
}

// The settings record keeps 255 bytes of a path: a longer one would be cut
// and name another folder or book file.
QString RecordablePath(const QString& path)
{
    if (path.toUtf8().size() > ShortTextMaxLength)
        throw Error(QStringLiteral("%1 is too long: a book records paths of at most %2 bytes")
                        .arg(path)
                        .arg(ShortTextMaxLength));
    return path;
}

QString OutputPath(const QCommandLineParser& parser)
{
    return RecordablePath(QFileInfo(parser.value(OutputOption)).absoluteFilePath());
}

quint8 LevelNamed(const QString& name)
{
    static const QStringList names = {"none", "fastest", "default", "smallest"};
    const qsizetype level = names.indexOf(name.toLower());
    if (level < 0)
        throw Error(QStringLiteral("Unknown level \"%1\": use default, none, fastest or smallest").arg(name));
    return quint8(level);
}

QString ViewerPath(const QCommandLineParser& parser)
{
    return parser.isSet(ViewerOption) ? parser.value(ViewerOption)
                                       : QCoreApplication::applicationDirPath() + QStringLiteral("/interface.dll");
}

int RunCompile(CompileJob job, bool quiet)
{
    QHash<QString, qint64> sizes;
    for (const QString& path : job.IncludeList)
        sizes.insert(EntryNameOf(path, job.Settings.SourceInfo.SourceFolder()), QFileInfo(path).size());
    ProgressBar bar(!quiet && isatty(STDERR_FILENO), sizes);
    const CompileResult result = CompileBook(std::move(job), bar.Callback());
    for (const QString& warning : result.Warnings)
        std::fprintf(stderr, "pwbook: warning: %s\n", warning.toUtf8().constData());
    switch (result.Outcome) {
    case CompileOutcome::Written:
        return 0;
    case CompileOutcome::Stopped:
        throw Error(QStringLiteral("Cancelled; no book was written"));
    case CompileOutcome::NoSourceFolder:
        throw Error(QStringLiteral("The project names no source folder"));
    case CompileOutcome::Failed:
        break;
    }
    throw Error(result.Error);
}

// The table of contents "Auto TOC" makes, switched on and shown at start.
void AddAutoToc(TeBookSet2& settings, const TreeModel& files)
{
    std::unique_ptr<TreeModel> toc = NewTocTree();
    AutoToc(files, *toc, settings.SourceInfo.SourceFolder());
    settings.TocTree = WriteTreeStream(*toc);
    settings.SourceInfo.SetEnableToc(true);
    settings.SourceInfo.SetShowToc(true);
}

// Compiles `job` with the include and search lists of `tree`, which may get
// a start page marked.
int CompileWithTree(CompileJob job, TreeModel& tree, const QCommandLineParser& parser)
{
    job.IncludeList = GetIncludeList(tree);
    job.SearchList = GetSearchList(tree);
    job.SourceTree = &tree;
    job.ViewerImagePath = ViewerPath(parser);
    job.BookKey = BookKey();
    return RunCompile(std::move(job), parser.isSet(QuietOption));
}

// The file tree of an opened project: the stored one, or for a converted
// legacy document (which carries none) the source folder scanned afresh with
// a start page marked, as opening it in the window does; the settings then
// take that tree and start page.
std::unique_ptr<TreeModel> ProjectSourceTree(OpenedProject& opened)
{
    std::unique_ptr<TreeModel> tree = NewSourceTree();
    TeBookSet2& settings = opened.Settings;
    if (!opened.WasLegacy) {
        if (!settings.SourceTree.isEmpty())
            ReadTreeStream(settings.SourceTree, *tree);
        return tree;
    }
    const QString folder = settings.SourceInfo.SourceFolder();
    if (folder.isEmpty())
        return tree;
    LoadSourceFolder(*tree, folder);
    ChooseStartPage(*tree);
    settings.SourceInfo.SetStartFile(GetStartPage(*tree, folder));
    settings.SourceTree = WriteTreeStream(*tree);
    return tree;
}

// A name on one line of its own: a control character in it (a line break,
// a tab) is written as "\xHH". Backslashes stay: they separate folders.
QString EscapedName(const QString& name)
{
    QString escaped;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

// A project from someone else may name any file to pack or overwrite: what
// lies outside its source folder is compiled only when allowed.
void CheckReachOutside(const TeBookSet2& settings, const QCommandLineParser& parser)
{
    const QStringList outside = PathsOutsideSourceFolder(settings);
    if (outside.isEmpty() || parser.isSet(AllowOutsideOption))
        return;
    throw Error(QStringLiteral("The project reaches outside its source folder %1:\n  %2\n"
                               "Check these files, then compile with --allow-outside")
                    .arg(settings.SourceInfo.SourceFolder(), outside.join(QStringLiteral("\n  "))));
}

// Settings of a book or project as JSON; for a book or current project also
// its number of container entries, which a legacy document has none of.
QJsonObject InfoOf(const QString& path)
{
    const OpenedProject opened = OpenProjectSettings(path);
    if (opened.WasLegacy)
        return SettingsToJson(opened.Settings);
    BookReader book(path, BookKey());
    QJsonObject info = SettingsToJson(book.Settings());
    info.insert("EntryCount", int(book.Entries().size()));
    return info;
}

}  // namespace

int Build(const QStringList& args)
{
    QCommandLineParser parser;
    const QList<QCommandLineOption> options = {OutputOption,      ViewerOption, QuietOption,        LevelOption,
                                               SaveProjectOption, TocOption,    IncludeHiddenOption};
    const QString folder =
        Parse(parser, args, options, 1,
              "build SOURCE_DIR -o BOOK [--level LEVEL] [--toc auto] [--save-project FILE.ebp] [--include-hidden] "
              "[--viewer FILE] [--quiet]")[0];
    if (parser.isSet(TocOption) && parser.value(TocOption) != u"auto")
        throw Error(QStringLiteral("Unknown table of contents mode \"%1\": use auto").arg(parser.value(TocOption)));
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        throw Error(QStringLiteral("%1 is not a folder").arg(folder));
    const QString sourceFolder = RecordablePath(AddSlashIfDirectory(folderInfo.absoluteFilePath()));

    std::unique_ptr<TreeModel> tree = NewSourceTree();
    LoadSourceFolder(*tree, sourceFolder, parser.isSet(IncludeHiddenOption));
    ChooseStartPage(*tree);

    CompileJob job;
    job.Settings = NewProjectSettings();
    TSourceInfo& source = job.Settings.SourceInfo;
    source.SetSourceFolder(sourceFolder);
    source.SetOutputFile(parser.isSet(OutputOption) ? OutputPath(parser)
                                                    : RecordablePath(DefaultOutputFile(sourceFolder)));
    source.SetCompressLevel(LevelNamed(parser.value(LevelOption)));
    source.SetStartFile(GetStartPage(*tree, sourceFolder));
    job.Settings.SourceTree = WriteTreeStream(*tree);
    if (parser.isSet(TocOption))
        AddAutoToc(job.Settings, *tree);
    if (parser.isSet(SaveProjectOption)) {
        job.ProjectFile = parser.value(SaveProjectOption);
        if (ResolvedPath(job.ProjectFile) == ResolvedPath(source.OutputFile()))
            throw Error(QStringLiteral("The book %1 would replace the project file").arg(source.OutputFile()));
        SaveProjectToFile(job.ProjectFile, job.Settings);
    }

    return CompileWithTree(std::move(job), *tree, parser);
}

int Compile(const QStringList& args)
{
    QCommandLineParser parser;
    const QString project = Parse(parser, args, {OutputOption, ViewerOption, QuietOption, AllowOutsideOption}, 1,
                                  "compile PROJECT [-o BOOK] [--allow-outside] [--viewer FILE] [--quiet]")[0];
    OpenedProject opened = OpenProjectSettings(project);
    std::unique_ptr<TreeModel> tree = ProjectSourceTree(opened);
    CompileJob job;
    job.Settings = std::move(opened.Settings);
    job.Settings.Global = CurrentGlobalInfo();
    job.ProjectFile = project;
    if (parser.isSet(OutputOption))
        job.Settings.SourceInfo.SetOutputFile({});  // the project's own book file is not used
    CheckReachOutside(job.Settings, parser);
    if (parser.isSet(OutputOption))
        job.Settings.SourceInfo.SetOutputFile(OutputPath(parser));
    return CompileWithTree(std::move(job), *tree, parser);
}

int Info(const QStringList& args)
{
    QCommandLineParser parser;
    const QJsonObject info = InfoOf(Parse(parser, args, {}, 1, "info FILE")[0]);
    Print(QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Indented)));
    return 0;
}

int List(const QStringList& args)
{
    QCommandLineParser parser;
    BookReader book(Parse(parser, args, {}, 1, "list FILE")[0], BookKey());
    for (const TResEntry& entry : book.Entries()) {
        QString line = EscapedName(entry.Name) + u'\t' + QString::number(entry.Size);
        if (BookReader::IsPackedFile(entry))
            line += u'\t' + QString::number(book.PlainSize(entry)) +
                    (BookReader::IsSearched(entry) ? QStringLiteral("\tsearch") : QString());
        Print(line + u'\n');
    }
    return 0;
}

int Extract(const QStringList& args)
{
    QCommandLineParser parser;
    const QStringList positional = Parse(parser, args, {}, 2, "extract BOOK DIR");
    BookReader book(positional[0], BookKey());
    ExtractBook(book, positional[1]);
    return 0;
}

int Toc(const QStringList& args)
{
    QCommandLineParser parser;
    BookReader book(Parse(parser, args, {}, 1, "toc FILE")[0], BookKey());
    std::unique_ptr<TreeModel> toc = NewTocTree();
    const TeBookSet2 settings = book.Settings();
    if (!settings.TocTree.isEmpty())
        ReadTreeStream(settings.TocTree, *toc);
    for (const QString& line : TocLines(*toc))
        Print(line + u'\n');
    return 0;
}

}  // namespace pw::cli
