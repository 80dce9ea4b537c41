// pwbook's commands over the core library.
#include "cli/Commands.h"

#include "Error.h"
#include "base/SysUtils.h"
#include "cli/CommandTable.h"
#include "cli/ProgressBar.h"
#include "compile/BookCheck.h"
#include "compile/CompileBook.h"
#include "compile/CompileChecks.h"
#include "compile/SourceMarks.h"
#include "compile/SourceTree.h"
#include "container/BookReader.h"
#include "container/BookSearchIndex.h"
#include "container/ExtractBook.h"
#include "container/ShortTextField.h"
#include "container/SigningKey.h"
#include "format/BookArchive.h"
#include "picture/IconFile.h"
#include "project/NewProject.h"
#include "project/OpenProject.h"
#include "project/ProjectFile.h"
#include "project/ReadingOrder.h"
#include "project/SettingsJson.h"
#include "project/TocEditing.h"
#include "starter/Starter.h"
#include "starter/StarterOptions.h"
#include "shelf/RunShelf.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include "InstallValues.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace pw::cli {

namespace {

// At most this many lines of the check before a compile.
constexpr int SummaryLines = 20;

// CompileWithTree gives this key to the compile, and every BookReader opened in these commands
// gets it too, so writing and reading use the same bytes.
QByteArray BookKey()
{
    return QByteArray(install::BookKey);
}

// Writes UTF-8 whatever the locale and adds no line break. stdio buffers the text, so an answer
// someone waits for needs a flush, as in Search.
void Print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

void PrintError(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
}

// "1 file", "3 files".
QString Counted(qsizetype count, const char* one, const char* many)
{
    // Only 1 takes the singular, so none reads as "0 files".
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// Parses the arguments after the name of `command`, which has `name`;
// throws Error on a mistake.
QStringList Parse(QCommandLineParser& parser, const QStringList& args, const QString& name)
{
    // name must be one in the table, since the null that CommandFor gives for others is not
    // tested. Splitting at the space turns key new into the two arguments it compares. The parser
    // gets this command's options alone, so another command's option counts as unknown.
    const Command& command = *CommandFor(name.split(u' '));
    for (const Option* option : command.Options)
        parser.addOption(*option);
    // parse() takes the first element for the program's name and skips it, hence the word put in
    // front. Unlike process() it does not end the program on a mistake but answers false, which
    // becomes an Error.
    if (!parser.parse(QStringList{"pwbook"} + args))
        throw Error(QStringLiteral("%1 See pwbook %2 --help.").arg(parser.errorText(), name));
    const qsizetype given = parser.positionalArguments().size();
    // search has two operands of which one is required, so one or two arguments pass; serve has
    // one that repeats, so one or more pass; extract takes exactly two. Commands index the
    // returned list without testing its size, and this count is what makes that hold for required
    // operands.
    const qsizetype required = std::count_if(command.Operands.begin(), command.Operands.end(),
                                             [](const Operand& operand) { return !operand.Optional; });
    const bool repeated = !command.Operands.isEmpty() && command.Operands.back().Repeated;
    if (given < required || (given > command.Operands.size() && !repeated))
        throw Error(QStringLiteral("Usage: %1").arg(UsageLine(command)));
    return parser.positionalArguments();
}

// Gives the path back unchanged, so the check fits inside an expression. No result of the check is
// looked at, so a refusal has to come as an exception.
QString RecordablePath(const QString& path)
{
    CheckRecordablePath(path);
    return path;
}

QString OutputPath(const QCommandLineParser& parser)
{
    return RecordablePath(QFileInfo(parser.value(OutputOption)).absoluteFilePath());
}

// The id given, else for a reproducible build (SOURCE_DATE_EPOCH set) one
// made from the source folder, else the new project's own.
QString BookIdFor(const QCommandLineParser& parser, const QString& sourceFolder, const QString& newId)
{
    if (parser.isSet(BookIdOption)) {
        const QString id = parser.value(BookIdOption);
        // The limit counts UTF-8 bytes, not characters: 200 letters é take 400 bytes and are
        // refused. An id given as empty is an error too and does not fall back to a made one.
        if (id.isEmpty() || id.toUtf8().size() > ShortTextMaxLength)
            throw Error(QStringLiteral("A book id has 1 to %1 bytes").arg(ShortTextMaxLength));
        return id;
    }
    return SourceDateTime() ? FolderBookId(sourceFolder) : newId;
}

quint8 LevelNamed(const QString& name)
{
    // The position in the list is the number returned: none 0, fastest 1, default 2, smallest 3.
    // Reordering the list, for instance to match LevelOption, which puts default first, would
    // change the level a word stands for.
    static const QStringList names = {"none", "fastest", "default", "smallest"};
    const qsizetype level = names.indexOf(name.toLower());
    if (level < 0)
        throw Error(QStringLiteral("Unknown level \"%1\": use default, none, fastest or smallest").arg(name));
    return quint8(level);
}

// The programs the book is built on: the starter and the viewer from beside
// pwbook, or only the viewer named by --viewer.
void ChoosePrograms(CompileJob& job, const QCommandLineParser& parser)
{
    // Needs the platform settled first, because the starter's file name depends on it.
    // applicationDirPath has no slash at its end, so one is added. With --viewer the starter path
    // stays empty and the viewer stands alone in front of the book.
    const QString folder = QCoreApplication::applicationDirPath() + u'/';
    job.ViewerImagePath = parser.isSet(ViewerOption) ? parser.value(ViewerOption) : folder + ViewerFileName;
    job.StarterImagePath = parser.isSet(ViewerOption) ? QString() : folder + StarterFileFor(job.Settings.Platform);
}

// --platform, when given, over the project's own choice; a Windows book's
// name ends in ".exe".
void ChoosePlatform(TeBookSet2& settings, const QCommandLineParser& parser)
{
    if (parser.isSet(PlatformOption)) {
        const QString name = parser.value(PlatformOption).toLower();
        if (name != u"linux" && name != u"windows")
            throw Error(
                QStringLiteral("Unknown platform \"%1\": use linux or windows").arg(parser.value(PlatformOption)));
        settings.Platform = name == u"windows" ? BookPlatform::Windows : BookPlatform::Linux;
    }
    TSourceInfo& source = settings.SourceInfo;
    // Done even without --platform, because a project may name Windows itself. The output file has
    // to be set before this, so that its name can follow the platform: build's default eBook
    // becomes eBook.exe.
    source.SetOutputFile(BookFileName(source.OutputFile(), settings.Platform));
    // The name is kept and only a warning printed, since a Linux program runs under any name.
    if (settings.Platform == BookPlatform::Linux && source.OutputFile().endsWith(u".exe", Qt::CaseInsensitive))
        PrintError(QStringLiteral("pwbook: warning: %1 is a Linux program with a Windows name; name it without "
                                  ".exe, or build it with --platform windows\n")
                       .arg(QFileInfo(source.OutputFile()).fileName()));
}

// The text of option `option`, which a book records in 255 bytes.
QString RecordableText(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // Bytes are counted after the conversion to UTF-8, where é takes two: 127 of them fit, 128
    // make 256 and do not. Longer text is refused rather than cut.
    const QString text = parser.value(option);
    if (text.toUtf8().size() > ShortTextMaxLength)
        throw Error(QStringLiteral("--%1 has more than the %2 bytes a book records")
                        .arg(option.names().constFirst())
                        .arg(ShortTextMaxLength));
    return text;
}

// A picture file named by `option`, as an absolute path.
QString PictureFile(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // isFile is false for a folder as well as for a missing file, so both are told here with the
    // option's name, before the compile starts. The picture's contents are not looked at.
    const QFileInfo info(parser.value(option));
    if (!info.isFile())
        throw Error(QStringLiteral("--%1: %2 is no file").arg(option.names().constFirst(), parser.value(option)));
    return RecordablePath(info.absoluteFilePath());
}

// --allow: the reader's switches named on, the others left off.
void AllowReaders(TMenuOption& menu, const QString& list)
{
    // Empty parts are skipped, blanks trimmed and letter case ignored, so "copy,,print" and "copy,
    // PRINT" name the same two switches. A word given twice changes nothing further, and an empty
    // list switches nothing on.
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts)) {
        const QString word = name.trimmed().toLower();
        const auto named = std::find_if(
            std::begin(settings::MenuOption::Fields), std::end(settings::MenuOption::Fields),
            [&](const settings::Field& readerSwitch) {
                return word == QLatin1String(readerSwitch.allowWord.data(), qsizetype(readerSwitch.allowWord.size()));
            });
        if (named == std::end(settings::MenuOption::Fields)) {
            // The last word is split off so that the message reads as a sentence, as in "use copy,
            // print or source".
            QStringList words = ReaderSwitchWords();
            const QString last = words.takeLast();
            throw Error(QStringLiteral("Unknown --allow \"%1\": use %2 or %3").arg(name, words.join(u", "), last));
        }
        menu.SetFlag(*named, true);
    }
}

// The title, author, copyright, icon, splash picture and reader switches
// given on the command line.
void ApplyBookOptions(TeBookSet2& settings, const QCommandLineParser& parser)
{
    // Only the options given are touched; the others keep what NewProjectSettings set. viewer
    // refers into settings, so changes made through it land there.
    TViewerOption& viewer = settings.ViewerOption;
    if (parser.isSet(TitleOption)) {
        // Title, icon and splash picture each have a flag that denies them. It is cleared together
        // with setting the value, so the two do not contradict each other.
        viewer.SetTitle(RecordableText(parser, TitleOption));
        viewer.SetNoTitle(false);
    }
    if (parser.isSet(AuthorOption))
        settings.AboutInfo.SetAuthor(RecordableText(parser, AuthorOption));
    if (parser.isSet(CopyrightOption))
        settings.AboutInfo.SetCopyright(RecordableText(parser, CopyrightOption));
    if (parser.isSet(IconOption)) {
        viewer.SetIconFile(PictureFile(parser, IconOption));
        viewer.SetNoIcon(false);
    }
    if (parser.isSet(SplashOption)) {
        const QString splash = PictureFile(parser, SplashOption);
        static const QStringList kinds = {"bmp", "jpg", "jpeg"};
        // Judges by the ending of the file name alone, in any letter case: PHOTO.JPG passes,
        // photo.png does not.
        if (!kinds.contains(QFileInfo(splash).suffix().toLower()))
            throw Error(QStringLiteral("--splash takes a BMP or JPEG picture, not %1").arg(splash));
        viewer.SetSplashFile(splash);
        viewer.SetNoSplash(false);
    }
    if (parser.isSet(AllowOption))
        AllowReaders(settings.MenuOption, parser.value(AllowOption));
}

int RunCompile(CompileJob job, bool quiet)
{
    // The sizes have to be gathered before the job is moved into CompileBook, after which its
    // lists can no longer be relied on. They are keyed by entry name, made from the path and the
    // source folder.
    QHash<QString, qint64> sizes;
    for (const QString& path : job.IncludeList)
        sizes.insert(EntryNameOf(path, job.Settings.SourceInfo.SourceFolder()), QFileInfo(path).size());
    // The bar is switched on only when stderr is a terminal, so a log file does not fill with its
    // redrawing.
    ProgressBar bar(!quiet && isatty(STDERR_FILENO), sizes);
    // Warnings and left-out files are printed before the outcome is looked at, so a compile that
    // fails or is stopped still shows them.
    const CompileResult result = CompileBook(std::move(job), bar.Callback());
    for (const QString& warning : result.Warnings)
        PrintError(QStringLiteral("pwbook: warning: %1\n").arg(warning));
    for (const QString& problem : result.LeftOut)
        PrintError(QStringLiteral("pwbook: left out: %1\n").arg(problem));
    // Written is the one outcome that returns; the others throw, so a caller gets 0 or an Error.
    // Failed leaves the switch to reach the last throw, as would an outcome added later without a
    // case.
    switch (result.Outcome) {
    case CompileOutcome::Written:
        if (!result.LeftOut.isEmpty())
            PrintError(QStringLiteral("pwbook: the book was written; %1 left out of it (see above)\n")
                           .arg(Counted(result.LeftOut.size(), "file or folder", "files and folders")));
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

// The table of contents "Auto TOC" makes the way `mode` names, switched on
// and shown at start.
void AddAutoToc(TeBookSet2& settings, const TreeModel& files, const QString& mode)
{
    std::unique_ptr<TreeModel> toc = NewTocTree();
    // Only links is told apart; folders and auto both take the other branch.
    if (mode == u"links") {
        LinksToc(files, *toc, settings.SourceInfo.SourceFolder());
        settings.ContentsOrder = TocOrder::ByLinks;
    } else {
        for (const QString& skipped : AutoToc(files, *toc, settings.SourceInfo.SourceFolder()))
            PrintError(QStringLiteral("pwbook: warning: the contents leave out %1\n").arg(skipped));
    }
    // The settings hold the tree as a stream, which CheckSettings reads back and a saved project
    // keeps, so this has to come before both. Without EnableToc the check would skip the contents.
    settings.TocTree = WriteTreeStream(*toc);
    settings.SourceInfo.SetEnableToc(true);
    settings.SourceInfo.SetShowToc(true);
}

// The check of a project's pages, and of its contents when they are switched
// on; keeps the search texts it reads in `searchTexts` when given.
CheckReport CheckSettings(const TeBookSet2& settings, const TreeModel& tree, KnownSearchTexts* searchTexts = nullptr)
{
    std::unique_ptr<TreeModel> toc = NewTocTree();
    // Both conditions are needed: a project may keep a tree of contents while they are switched
    // off, or have them switched on without a tree. In either case CheckBook gets a null pointer
    // instead of an empty tree. Otherwise toc is lent for the call and freed on return.
    const bool contents = settings.SourceInfo.EnableToc() && !settings.TocTree.isEmpty();
    if (contents)
        ReadTreeStream(settings.TocTree, *toc);
    return CheckBook({&tree, settings.SourceInfo.SourceFolder(), settings.SourceInfo.StartFile(),
                      contents ? toc.get() : nullptr, searchTexts, settings.AboutInfo.Author()});
}

// The exit status of a check: 2 with errors, 1 with warnings when strict.
int CheckStatus(const CheckReport& report, bool strict)
{
    // Errors outrank strictness: one error and five warnings give 2 with or without it. Five
    // warnings alone give 1 when strict, else 0.
    if (report.Count(Severity::Error) > 0)
        return 2;
    return strict && report.Count(Severity::Warning) > 0 ? 1 : 0;
}

// The check's findings on stderr, one line per cause (with `quiet`, errors
// only), at most SummaryLines of them, and where to see every one.
void PrintSummary(const CheckReport& report, bool quiet, const QString& checked)
{
    int shown = 0, more = 0;
    for (const FindingGroup& group : GroupFindings(report)) {
        // Notes are dropped before counting, so they are neither shown nor part of the number of
        // further causes.
        if (group.Level == Severity::Note || (quiet && group.Level != Severity::Error))
            continue;
        // Past the limit the loop goes on only to count: of 23 causes to show, 20 are printed and
        // the line after them speaks of 3 more.
        if (shown == SummaryLines) {
            ++more;
            continue;
        }
        PrintError(GroupLine(report, group) + u'\n');
        ++shown;
    }
    if (more > 0)
        PrintError(QStringLiteral("... and %1 more %2\n").arg(more).arg(more == 1 ? "cause" : "causes"));
    // These totals count single findings, while the lines above stand for causes, so the numbers
    // can differ. Nothing is printed when no cause was shown, for example with quiet and warnings
    // only. checked is the path as typed, so the command named can be repeated.
    if (shown > 0)
        PrintError(QStringLiteral("pwbook: the check found %1 and %2; pwbook check %3 lists every one\n")
                       .arg(Counted(report.Count(Severity::Error), "error", "errors"),
                            Counted(report.Count(Severity::Warning), "warning", "warnings"), checked));
}

// The check a compile runs first, summed up on stderr; answers 2 when it
// found errors that --leave-out does not leave out, 1 when --strict stops
// the compile on warnings, else 0. The search texts it reads go to the
// compile, which need not parse the pages again.
int CheckBeforeCompile(CompileJob& job, const TreeModel& tree, const QCommandLineParser& parser, const QString& checked)
{
    const CheckReport report = CheckSettings(job.Settings, tree, &job.SearchTexts);
    PrintSummary(report, parser.isSet(QuietOption), checked);
    const bool leaveOut = parser.isSet(LeaveOutOption);
    // One error that CanLeaveOut does not cover is enough to stop. Under --leave-out the others
    // still show in the summary, and CompileWithTree passes the choice on to the compile as
    // LeaveOutProblems.
    const bool errors = std::any_of(report.Findings.begin(), report.Findings.end(), [&](const CheckFinding& f) {
        return f.Level == Severity::Error && !(leaveOut && CanLeaveOut(f.Code));
    });
    // Tested before --strict, so a source with both such errors and warnings ends with 2, not 1.
    if (errors) {
        PrintError(
            QStringLiteral("pwbook: the check found errors; no book was written "
                           "(--leave-out leaves out files that cannot go into the book)\n"));
        return 2;
    }
    // Warnings count here even under --leave-out, which excuses errors only.
    if (parser.isSet(StrictOption) && report.Count(Severity::Warning) > 0) {
        PrintError(QStringLiteral("pwbook: the check found problems (--strict); no book was written\n"));
        return 1;
    }
    return 0;
}

// Marks the page `name` (below `sourceFolder`, letter case aside) as the
// one start page; throws Error when the tree has no such included page.
void MarkStartPageNamed(TreeModel& tree, const QString& sourceFolder, const QString& name)
{
    // Plain joining works because sourceFolder ends in a slash, as Build makes it. Both sides of
    // the comparison go through RelativePath, so they have the same form.
    const QString wanted = RelativePath(sourceFolder + name, sourceFolder);
    for (TreeNode* node : tree.Nodes()) {
        if (node->FlatPosition() > 0
            && RelativePath(node->Cell(SourceColumn::RealPath).Text(), sourceFolder) == wanted) {
            // A page already marked needs nothing more. When MarkStartPage refuses the node, the
            // search goes on and, without another match, ends in the error below.
            if (node->Cell(SourceColumn::StartPage).IsTrue() || MarkStartPage(tree, node))
                return;
        }
    }
    throw Error(QStringLiteral("%1 is no included file of %2").arg(name, sourceFolder));
}

// Compiles `job` with the include and search lists of `tree`, which may get
// a start page marked; `checked` is the folder or project as given.
int CompileWithTree(CompileJob job, TreeModel& tree, const QCommandLineParser& parser, const QString& checked)
{
    // Comes before anything is handed to the compile, so a nonzero status leaves with no book
    // written. The job goes in by reference because the check fills its search texts.
    if (const int status = CheckBeforeCompile(job, tree, parser, checked); status != 0)
        return status;
    job.LeaveOutProblems = parser.isSet(LeaveOutOption);
    job.IncludeList = GetIncludeList(tree);
    job.SearchList = GetSearchList(tree);
    // The job only borrows the tree, so the caller has to keep it alive until this returns; Build
    // and Compile each hold it in a unique_ptr of their own.
    job.SourceTree = &tree;
    ChoosePrograms(job, parser);
    job.BookKey = BookKey();
    job.IconImage = IconImageFor(job.Settings.ViewerOption, ViewerIconImageOnDemand);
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
    // A current project without a stored tree gives an empty one; its folder is not scanned
    // instead.
    if (!opened.WasLegacy) {
        if (!settings.SourceTree.isEmpty())
            ReadTreeStream(settings.SourceTree, *tree);
        return tree;
    }
    const QString folder = settings.SourceInfo.SourceFolder();
    if (folder.isEmpty())
        return tree;
    // The order matters: the start page is chosen among the scanned files, GetStartPage then asks
    // the tree for it, and the tree is written last so that the stream carries the mark too.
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
        // A tab becomes \x09, a line break \x0a and DEL \x7f. List puts tabs between columns and
        // line breaks between entries, so a raw one in a name would look like a new column or
        // entry. Characters from 0x80 up pass unchanged.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

// The key --sign names, in place of the project's.
void ChooseSigningKey(TeBookSet2& settings, const QCommandLineParser& parser)
{
    // In Compile this has to follow CheckReachOutside, so that a key the user names, which may lie
    // anywhere, is not counted against the project.
    if (parser.isSet(SignOption))
        settings.SigningKeyFile = parser.value(SignOption);
}

// A project from someone else may name any file to pack or overwrite: what
// lies outside its source folder is compiled only when allowed.
void CheckReachOutside(const TeBookSet2& settings, const QCommandLineParser& parser)
{
    // Works on the settings as they stand, so Compile first clears the paths the command line
    // replaces and puts the user's own in afterwards. The paths found are listed in one error, so
    // they can be looked at together.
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
    // Opened once for its settings and to tell a legacy document, and a second time as a
    // container, whose entries can then be counted.
    const OpenedProject opened = OpenProjectSettings(path);
    if (opened.WasLegacy)
        return SettingsToJson(opened.Settings);
    BookReader book(path, BookKey());
    QJsonObject info = SettingsToJson(book.Settings());
    info.insert("EntryCount", int(book.Entries().size()));
    return info;
}

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QJsonObject HitToJson(const SearchHit& hit)
{
    // The marks count bytes of UTF-8, so a reader of the JSON has to apply them to bytes, not
    // characters: each é before a match moves its offset by 2. The casts are there because a JSON
    // value takes no unsigned type.
    QJsonArray marks;
    for (const SnippetMark& mark : hit.marks)
        marks.append(QJsonObject{{"offset", qint64(mark.offset)}, {"length", qint64(mark.length)}});
    return {{"path", Utf8(hit.path)}, {"title", Utf8(hit.title)},     {"snippet", Utf8(hit.snippet)},
            {"marks", marks},         {"titleMatch", hit.titleMatch}, {"score", hit.score}};
}

QJsonObject ResultsToJson(const SearchResults& results)
{
    // total counts the pages found and hits holds those listed, so total can be the larger.
    // totalCapped marks total as a lower bound, which PrintResults shows as a plus sign.
    QJsonArray hits;
    for (const SearchHit& hit : results.hits)
        hits.append(HitToJson(hit));
    return {{"total", qint64(results.total)}, {"totalCapped", results.totalCapped}, {"hits", hits}};
}

// "NAME.pwkey" with every character but letters, digits, '-' and '_' of NAME as '_'.
QString KeyFileNameFor(const QString& keyName)
{
    QString name = keyName;
    // "my key" gives my_key.pwkey and "../x" gives ___x.pwkey: with slashes and dots replaced, the
    // name cannot lead to another folder. Letters of any script stay. Different names can give one
    // file name, as "a b" and "a_b" do.
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            c = u'_';
    }
    return name + QStringLiteral(".pwkey");
}

void PrintResults(const SearchResults& results)
{
    Print(QStringLiteral("%1%2 page(s) found\n").arg(results.total).arg(results.totalCapped ? "+" : ""));
    // The three texts go in by a single arg call, so a %1 inside a title or snippet is not taken
    // for a placeholder.
    for (const SearchHit& hit : results.hits)
        Print(QStringLiteral("\n%1\t%2\n    %3\n").arg(Utf8(hit.title), Utf8(hit.path), Utf8(hit.snippet)));
}

QJsonObject VerificationToJson(const QString& path, const BookVerification& report)
{
    QJsonArray damaged;
    for (const BookVerification::Damage& damage : report.damaged)
        damaged.append(QJsonObject{{"entry", QString::fromStdString(damage.entry)},
                                   {"reason", QString::fromStdString(damage.reason)}});
    // sound covers only the report on the bytes here; Verify overwrites it once the signature is
    // judged.
    QJsonObject json{{"book", path},
                     {"sound", report.Sound()},
                     {"digest", !report.bookHash.empty()},
                     {"entriesChecked", qint64(report.entriesChecked)},
                     {"damaged", damaged}};
    // bookHash, programDamage and failure are present only when they hold text, so a reader has to
    // test for the key. digest tells as true or false whether there is a hash.
    if (!report.bookHash.empty())
        json.insert("bookHash", QString::fromStdString(report.bookHash));
    json.insert("programChecked", qint64(report.programChecked));
    if (!report.programDamage.empty())
        json.insert("programDamage", QString::fromStdString(report.programDamage));
    if (!report.failure.empty())
        json.insert("failure", QString::fromStdString(report.failure));
    return json;
}

// The book's signature; a failed one when the book does not open.
signature::SignatureState SignatureOf(const QString& path, const BookVerification& report)
{
    signature::SignatureState state;
    if (!report.failure.empty())
        return state;
    // Opening can throw Error; caught here, it becomes a failed verdict with the message as its
    // problem, so Verify still prints what it found out about the bytes instead of ending early.
    try {
        return BookReader(path, BookKey()).Signature();
    } catch (const Error& error) {
        state.verdict = signature::Verdict::Failed;
        state.problem = error.message().toStdString();
        return state;
    }
}

// Why the signature does not hold, or is not by `key` when one is given; empty when it is sound.
QString SignatureProblem(const signature::SignatureState& state, const std::optional<SigningKey>& key)
{
    // A failed signature is a problem with or without a key, so it is tested first. An unsigned
    // book is one only when a key was asked for.
    if (state.verdict == signature::Verdict::Failed)
        return QString::fromStdString(state.problem);
    if (!key)
        return {};
    const QString wanted = QStringLiteral("%1 (%2)").arg(QString::fromStdString(key->name),
                                                         QString::fromStdString(ed25519::Fingerprint(key->publicKey)));
    if (state.verdict == signature::Verdict::NotSigned)
        return QStringLiteral("the book is not signed, not by %1").arg(wanted);
    // Compares the key itself and not its name, which anyone can give to a key of their own.
    if (state.publicKey != key->publicKey)
        return QStringLiteral("the book is signed by another key, %1 (%2), not by %3")
            .arg(QString::fromStdString(state.keyName), QString::fromStdString(state.fingerprint), wanted);
    return {};
}

void PrintVerification(const QString& path, const BookVerification& report)
{
    if (!report.failure.empty()) {
        Print(QString::fromStdString(report.failure) + u'\n');
        return;
    }
    for (const BookVerification::Damage& damage : report.damaged)
        Print(QStringLiteral("entry %1 is damaged: %2\n")
                  .arg(QString::fromStdString(damage.entry), QString::fromStdString(damage.reason)));
    // Three cases: damage was found, bytes were checked and held, or none were checked. The last
    // gets its own line, so that a missing check is not read as a passed one.
    if (!report.programDamage.empty())
        Print(QString::fromStdString(report.programDamage) + u'\n');
    else if (report.programChecked > 0)
        Print(QStringLiteral("the program in front of the container: %1 bytes sound\n").arg(report.programChecked));
    else
        Print(QStringLiteral("the program in front of the container is not covered\n"));
    const QString checked = report.bookHash.empty()
                                ? QStringLiteral("without a digest: only compressed entries could be checked")
                                : QStringLiteral("against its digest %1").arg(QString::fromStdString(report.bookHash));
    // With 10 entries checked and 2 damaged this says 8 of 10; it counts on a damaged entry
    // standing in the list once.
    Print(QStringLiteral("%1: %2 of %3 entries sound, checked %4\n")
              .arg(path)
              .arg(report.entriesChecked - report.damaged.size())
              .arg(report.entriesChecked)
              .arg(checked));
}

}  // namespace

int Build(const QStringList& args)
{
    QCommandLineParser parser;
    const QString folder = Parse(parser, args, "build")[0];
    // Tested in exact letter case and before the folder is scanned. AddAutoToc could not catch a
    // wrong word, as it treats whatever is not links like folders.
    static const QStringList tocModes = {"auto", "folders", "links"};
    if (parser.isSet(TocOption) && !tocModes.contains(parser.value(TocOption)))
        throw Error(
            QStringLiteral("Unknown table of contents mode \"%1\": use folders or links").arg(parser.value(TocOption)));
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        throw Error(QStringLiteral("%1 is not a folder").arg(folder));
    // Names are later joined straight to this folder, as in MarkStartPageNamed, so it has to end
    // in a slash.
    const QString sourceFolder = RecordablePath(AddSlashIfDirectory(folderInfo.absoluteFilePath()));

    std::unique_ptr<TreeModel> tree = NewSourceTree();
    LoadSourceFolder(*tree, sourceFolder, parser.isSet(IncludeHiddenOption));
    // The start page has to be marked before GetStartPage asks for it and before the tree is
    // written into the settings below. A --start page that is not found ends the build here.
    if (parser.isSet(StartOption))
        MarkStartPageNamed(*tree, sourceFolder, parser.value(StartOption));
    else
        ChooseStartPage(*tree);

    CompileJob job;
    job.Settings = NewProjectSettings();
    // Refers into job.Settings, so it is good only until job is moved from at the end.
    TSourceInfo& source = job.Settings.SourceInfo;
    source.SetSourceFolder(sourceFolder);
    source.SetOutputFile(parser.isSet(OutputOption) ? OutputPath(parser)
                                                    : RecordablePath(DefaultOutputFile(sourceFolder)));
    source.SetCompressLevel(LevelNamed(parser.value(LevelOption)));
    source.SetStartFile(GetStartPage(*tree, sourceFolder));
    TAboutInfo& about = job.Settings.AboutInfo;
    // The id already there, put in by NewProjectSettings, is read before it is replaced, and stays
    // when neither --book-id nor a reproducible build gives another.
    about.SetBookId(BookIdFor(parser, sourceFolder, about.BookId()));
    job.Settings.SourceTree = WriteTreeStream(*tree);
    ApplyBookOptions(job.Settings, parser);
    if (parser.isSet(TocOption))
        AddAutoToc(job.Settings, *tree, parser.value(TocOption));
    // Follows the setting of the output file, whose name it may extend, and precedes saving, so
    // that the project holds the final name.
    ChoosePlatform(job.Settings, parser);
    ChooseSigningKey(job.Settings, parser);
    if (parser.isSet(SaveProjectOption)) {
        job.ProjectFile = parser.value(SaveProjectOption);
        // Resolved paths are compared, so two spellings of one file are recognized. Without this
        // test the compile would write the book over the project just saved.
        if (ResolvedPath(job.ProjectFile) == ResolvedPath(source.OutputFile()))
            throw Error(QStringLiteral("The book %1 would replace the project file").arg(source.OutputFile()));
        // Saved before the check runs, so the project is there even when the check stops the book.
        SaveProjectToFile(job.ProjectFile, job.Settings);
    }

    return CompileWithTree(std::move(job), *tree, parser, folder);
}

int Compile(const QStringList& args)
{
    QCommandLineParser parser;
    const QString project = Parse(parser, args, "compile")[0];
    OpenedProject opened = OpenProjectSettings(project);
    // Has to run before the settings are moved out of opened, as for a legacy project it fills in
    // their tree and start page.
    std::unique_ptr<TreeModel> tree = ProjectSourceTree(opened);
    CompileJob job;
    job.Settings = std::move(opened.Settings);
    job.Settings.Global = CurrentGlobalInfo();
    job.ProjectFile = project;
    if (parser.isSet(OutputOption))
        job.Settings.SourceInfo.SetOutputFile({});  // the project's own book file is not used
    ChoosePlatform(job.Settings, parser);
    if (parser.isSet(SignOption))
        job.Settings.SigningKeyFile.clear();  // the project's key is not used
    // Placed after the clearing above and before the filling below, so it does not judge paths
    // typed on the command line, which may lie anywhere.
    CheckReachOutside(job.Settings, parser);
    ChooseSigningKey(job.Settings, parser);
    // ChoosePlatform ran while the name was empty, so the name is fitted to the platform here: -o
    // book for Windows becomes book.exe.
    if (parser.isSet(OutputOption))
        job.Settings.SourceInfo.SetOutputFile(BookFileName(OutputPath(parser), job.Settings.Platform));
    return CompileWithTree(std::move(job), *tree, parser, project);
}

int Check(const QStringList& args)
{
    QCommandLineParser parser;
    const QString path = Parse(parser, args, "check")[0];
    TeBookSet2 settings;
    std::unique_ptr<TreeModel> tree;
    // A folder has no settings of its own, so default ones are used with the folder put in. A file
    // brings its settings, which are moved only after ProjectSourceTree has worked on them.
    if (QFileInfo(path).isDir()) {
        const QString folder = AddSlashIfDirectory(QFileInfo(path).absoluteFilePath());
        tree = NewSourceTree();
        LoadSourceFolder(*tree, folder);
        ChooseStartPage(*tree);
        settings.SourceInfo.SetSourceFolder(folder);
    } else {
        OpenedProject opened = OpenProjectSettings(path);
        tree = ProjectSourceTree(opened);
        settings = std::move(opened.Settings);
    }
    // No search texts are kept, as no compile follows that could use them.
    const CheckReport report = CheckSettings(settings, *tree);
    if (parser.isSet(JsonOption)) {
        Print(QString::fromUtf8(QJsonDocument(CheckReportToJson(report)).toJson(QJsonDocument::Indented)));
    } else {
        for (const CheckFinding& finding : report.Findings)
            Print(FindingLine(finding) + u'\n');
        Print(QStringLiteral("%1, %2: %3, %4, %5\n")
                  .arg(Counted(report.Pages, "page", "pages"), Counted(report.Files, "file", "files"),
                       Counted(report.Count(Severity::Error), "error", "errors"),
                       Counted(report.Count(Severity::Warning), "warning", "warnings"),
                       Counted(report.Count(Severity::Note), "note", "notes")));
    }
    // The status comes from the same report in both forms, so a script that asks for JSON can rely
    // on it too.
    return CheckStatus(report, parser.isSet(StrictOption));
}

int Info(const QStringList& args)
{
    QCommandLineParser parser;
    // The whole file is read before the first output, so a failure leaves stdout empty.
    const QJsonObject info = InfoOf(Parse(parser, args, "info")[0]);
    Print(QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Indented)));
    return 0;
}

int List(const QStringList& args)
{
    QCommandLineParser parser;
    BookReader book(Parse(parser, args, "list")[0], BookKey());
    for (const TResEntry& entry : book.Entries()) {
        // Every entry has a name and a stored size; plain size and the word search follow only for
        // packed files, so a line has two, three or four columns.
        QString line = EscapedName(entry.Name) + u'\t' + QString::number(entry.Size);
        if (BookReader::IsPackedFile(entry))
            line += u'\t' + QString::number(book.PlainSize(entry))
                    + (BookReader::IsSearched(entry) ? QStringLiteral("\tsearch") : QString());
        Print(line + u'\n');
    }
    return 0;
}

int Verify(const QStringList& args)
{
    QCommandLineParser parser;
    const QString path = Parse(parser, args, "verify")[0];
    // Read before the book, so an unusable key file is reported without first going through the
    // book's bytes.
    const std::optional<SigningKey> key = parser.isSet(KeyOption)
                                              ? std::optional(ReadKeyFile(parser.value(KeyOption), false))
                                              : std::nullopt;
    const BookVerification report = VerifyBook(path.toStdString());
    const signature::SignatureState signature = SignatureOf(path, report);
    const QString problem = SignatureProblem(signature, key);
    // Both have to hold: a book whose bytes match their digest but whose signature fails, or is
    // not by the wanted key, still ends with status 2.
    const bool sound = report.Sound() && problem.isEmpty();
    if (parser.isSet(JsonOption)) {
        QJsonObject json = VerificationToJson(path, report);
        // insert replaces the value VerificationToJson put in, which knows nothing of the
        // signature.
        json.insert("sound", sound);
        json.insert("signature", QJsonObject{{"line", QString::fromStdString(signature.Line())},
                                             {"signer", QString::fromStdString(signature.keyName)},
                                             {"fingerprint", QString::fromStdString(signature.fingerprint)},
                                             {"problem", problem}});
        Print(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)));
    } else {
        PrintVerification(path, report);
        Print(QString::fromStdString(signature.Line()) + u'\n');
        // Printed when the book is unsigned or signed by another key than the one given; for a
        // failed signature only the line above appears.
        if (!problem.isEmpty() && signature.verdict != signature::Verdict::Failed)
            Print(QStringLiteral("The signature is not the one asked for: %1\n").arg(problem));
    }
    return sound ? 0 : 2;
}

int Extract(const QStringList& args)
{
    QCommandLineParser parser;
    const QStringList positional = Parse(parser, args, "extract");
    // Opened before ExtractBook is called, so a file that does not open as a book leaves the
    // target folder alone.
    BookReader book(positional[0], BookKey());
    ExtractBook(book, positional[1]);
    return 0;
}

int Toc(const QStringList& args)
{
    QCommandLineParser parser;
    BookReader book(Parse(parser, args, "toc")[0], BookKey());
    std::unique_ptr<TreeModel> toc = NewTocTree();
    const TeBookSet2 settings = book.Settings();
    if (!settings.TocTree.isEmpty())
        ReadTreeStream(settings.TocTree, *toc);
    for (const QString& line : TocLines(*toc))
        Print(line + u'\n');
    return 0;
}

int Search(const QStringList& args)
{
    QCommandLineParser parser;
    const QStringList positional = Parse(parser, args, "search");
    const bool fromInput = parser.isSet(StdinOption);
    // Parse lets one or two arguments through because QUERY is optional; which count is right
    // depends on --stdin. A query of several words has to be one argument, since three arguments
    // are refused by Parse already.
    if (positional.size() != (fromInput ? 1 : 2))
        throw Error(
            fromInput
                ? QStringLiteral("--stdin takes its queries from standard input, not \"%1\"").arg(positional.value(1))
                : QStringLiteral("Usage: %1").arg(UsageLine(*CommandFor({"search"}))));
    bool valid = false;
    const int limit = parser.value(LimitOption).toInt(&valid);
    // A negative number must not pass: the cast to size_t below would turn -1 into a huge limit. 0
    // is accepted.
    if (!valid || limit < 0)
        throw Error(QStringLiteral("--limit takes a number of pages, not \"%1\"").arg(parser.value(LimitOption)));
    BookReader book(positional[0], BookKey());
    // Opened once and shared by the queries. It is declared after book and so destroyed before it.
    const std::unique_ptr<BookSearch> search = OpenBookSearch(book, [](int, int) { return true; });
    const bool json = parser.isSet(JsonOption);
    const auto answer = [&](const std::string& query) {
        const SearchResults results = search->Find(query, std::size_t(limit));
        if (!json)
            return PrintResults(results);
        QJsonObject object = ResultsToJson(results);
        object.insert("query", Utf8(query));
        // The compact form keeps an object on one line, so a program reading the answers can split
        // them at line breaks; a single answer is indented for people.
        Print(QString::fromUtf8(
            QJsonDocument(object).toJson(fromInput ? QJsonDocument::Compact : QJsonDocument::Indented)));
    };
    if (!fromInput) {
        answer(positional[1].toStdString());
        return 0;
    }
    // Each answer ends with a line break (a JSON line, or a blank line after
    // the text) and is out before the next query is read.
    for (std::string query; std::getline(std::cin, query);) {
        answer(query);
        Print(QStringLiteral("\n"));
        // stdout into a pipe is buffered in blocks, so without this a program that sends a query
        // and waits for the answer could wait forever.
        std::fflush(stdout);
    }
    return 0;
}

int Key(const QStringList& args)
{
    QCommandLineParser parser;
    const QString name = Parse(parser, args, "key new")[0];
    const SigningKey key = NewSigningKey(name);
    // KeyFileNameFor cleans only the file name; the key itself is made with the name as typed.
    // Without -o the file goes to the current folder.
    const QString secretKeyPath = parser.isSet(KeyOutputOption) ? parser.value(KeyOutputOption) : KeyFileNameFor(name);
    WriteKeyPair(key, secretKeyPath);
    Print(QStringLiteral("Secret key: %1 (keep it to yourself)\nPublic key: %2\nFingerprint: %3\n")
              .arg(secretKeyPath, PublicKeyPathFor(secretKeyPath),
                   QString::fromStdString(ed25519::Fingerprint(key.publicKey))));
    return 0;
}

int Read(const QStringList& args)
{
    QCommandLineParser parser;
    const QString path = Parse(parser, args, "read")[0];
    StarterOptions options;
    // encodeName turns the path into the bytes the file system uses, which may differ from UTF-8.
    options.bookPath = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    options.bookNamed = true;
    options.reader = parser.isSet(InstalledViewerOption) ? ReaderChoice::Viewer : ReaderChoice::Browser;
    options.serve = parser.value(ServeOption).toStdString();
    options.page = parser.value(PageOption).toStdString();
    options.ignoreSignature = parser.isSet(IgnoreSignatureOption);
    QString viewer;
    if (parser.isSet(InstalledViewerOption)) {
        viewer = QCoreApplication::applicationDirPath() + u'/' + ViewerFileName;
        // Also false when the file is missing, so an absent viewer is named here before the book
        // is opened. Without --viewer the path stays empty and is not tested.
        if (!QFileInfo(viewer).isExecutable())
            throw Error(QStringLiteral("No rich viewer is installed here (%1)").arg(viewer));
    }
    // Any failure of the reader has been told; its status is an error's.
    return ReadBookFromOutside(options, QFile::encodeName(viewer).toStdString()) == 0 ? Success : Failure;
}

// A count option's value; throws Error naming the option when it is not
// a whole number from 1 up.
std::size_t CountOf(const QCommandLineParser& parser, const Option& option)
{
    bool number = false;
    // number turns false for -1, 2.5 and words, and 0 is refused by the second test. Defaults go
    // through here as well, so --max-open and --cache-mb each need one that passes.
    const qulonglong value = parser.value(option).toULongLong(&number);
    if (!number || value == 0)
        throw Error(QStringLiteral("--%1 takes a whole number from 1 up, not \"%2\"")
                        .arg(option.names().constFirst(), parser.value(option)));
    return static_cast<std::size_t>(value);
}

int Serve(const QStringList& args)
{
    QCommandLineParser parser;
    shelf::ShelfOptions options;
    // The operand repeats, so each argument becomes a root of the shelf; Parse has made sure of at
    // least one.
    for (const QString& root : Parse(parser, args, "serve"))
        options.roots.push_back(QFile::encodeName(QFileInfo(root).absoluteFilePath()).toStdString());
    options.listen = parser.value(ListenOption).toStdString();
    options.prefix = parser.value(PrefixOption).toStdString();
    options.limits.ignoreSignatures = parser.isSet(IgnoreSignaturesOption);
    options.limits.maxOpenBooks = CountOf(parser, MaxOpenOption);
    // Turns megabytes into bytes: the default 256 gives 268435456.
    options.limits.cacheBytes = CountOf(parser, CacheMemoryOption) * 1024 * 1024;
    const int status = shelf::RunShelf(options);
    // Any nonzero status becomes 2, so serve ends with a status the help names.
    return status == 0 ? Success : Failure;
}

}  // namespace pw::cli
