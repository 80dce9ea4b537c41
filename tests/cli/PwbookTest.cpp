// pwbook as a user runs it: build a book, read it back, unpack it, and
// refuse bad arguments.
#include "cli/PwbookRun.h"
#include "project/OpenProject.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using pw::test::Outcome;
using pw::test::Pwbook;

// Creates the parent folders first, so a test can name a nested path such as src/.git/config
// directly. A failed ASSERT returns from this helper alone; the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Opening with WriteOnly truncates, so a file that already exists is replaced whole.
    // VerifyChecksTheSignatureAndTheKey relies on this to reuse changed.exe for each altered copy.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so callers check the
// exit status or the file's existence where the difference matters.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder` with its bytes, by relative path.
QMap<QString, QByteArray> FilesBelow(const QString& folder)
{
    // The map is sorted by path, so two folders compare equal whatever order the file system lists
    // them in. Empty folders leave no trace in it.
    QMap<QString, QByteArray> files;
    // Hidden is needed for names that begin with a dot; without it an extra dot file in one of two
    // compared folders would go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), ReadFile(path));
    }
    return files;
}

class PwbookTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(m_dir.isValid());
        // A stand-in viewer: a few bytes, then a 2216-byte icon image.
        WriteFile(Path("interface.dll"),
                  QByteArray("#!fake viewer\n") + QByteArray("\x28\0\0\0", 4) + QByteArray(2212, 'v'));
        // Random bytes hardly compress and hold all sorts of values, so a picture that comes back
        // unchanged shows that binary content survives. Only the low 8 bits of each generated
        // number are kept.
        QByteArray picture(30000, Qt::Uninitialized);
        for (char& byte : picture)
            byte = char(QRandomGenerator::global()->generate());
        // This page is 46 bytes long, the size the list test looks for. Its title and its one word
        // of text are what the search test expects as title and snippet.
        WriteFile(Path("src/index.htm"), "<html><title>Home</title><p>Welcome</p></html>");
        WriteFile(Path("src/images/logo.png"), picture);
        WriteFile(Path("src/notes.txt"), "some notes\n");
        WriteFile(Path("src/sub/page.html"), "<html><title>Sub</title></html>");
    }

    // Only joins the name to the temporary folder; nothing is created, and ".." is left in the
    // result, which BookNeverReplacesItsOwnProject makes use of.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Deletes the folder and everything in it when the fixture is destroyed at the end of each
    // test.
    QTemporaryDir m_dir;
};

}  // namespace

// Every layout: the starter from beside pwbook in front with the viewer as
// an entry, a bare viewer named by --viewer in front, or (where it was
// built) the Windows starter in front with the Platform entry and no viewer.
TEST_F(PwbookTest, BuildListInfoTocExtractGiveBackEveryFile)
{
    // The starter is looked for in the folder of the pwbook under test, so both come from the same
    // build.
    const QString starter = QFileInfo(PW_PWBOOK).absolutePath() + "/pwstarter";
    const struct {
        QStringList options;
        QString front;  // the program the book begins with
        // The sums come to 17, 16 and 17. The bare viewer has no viewer entry, so it is one less
        // than the first layout; the Windows book also lacks it but has a seventh settings entry.
        // The 4 after the settings is the number of files SetUp writes to src.
        int entries;
    } layouts[] = {
        // settings, files, viewer, the search index's text, terms, postings and head, the
        // program's hash, digest
        {{}, starter, 6 + 4 + 1 + 4 + 1 + 1},
        {{"--viewer", Path("interface.dll")}, Path("interface.dll"), 6 + 4 + 4 + 1 + 1},
        {{"--platform", "windows"}, starter + ".exe", 7 + 4 + 4 + 1 + 1},
    };
    for (const auto& layout : layouts) {
        // The program in front must exist because its bytes are compared with the start of the
        // book. The --viewer layout always gets past this point, as SetUp wrote its file.
        if (!QFileInfo::exists(layout.front))
            continue;  // no cross compiler here
        // All layouts write to this one name, so each build also replaces the book of the round
        // before.
        const QString book = Path("book.exe");
        const Outcome build = Pwbook(QStringList{"build", Path("src"), "-o", book, "--quiet"} + layout.options);
        ASSERT_EQ(build.status, 0) << build.err.toStdString();
        EXPECT_TRUE(QFileInfo(book).isExecutable());
        // The front program must be at the very start and unchanged, since the system runs the
        // book as that program.
        EXPECT_TRUE(ReadFile(book).startsWith(ReadFile(layout.front))) << layout.front.toStdString();

        const Outcome list = Pwbook({"list", book});
        ASSERT_EQ(list.status, 0) << list.err.toStdString();
        const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(lines.first().startsWith("SourceInfo\t771"));
        // Columns are separated by tabs: the name, a number left open here, the file's own size,
        // and "search" for a page that is in the index. The anchors make the pattern cover the
        // whole line, so an extra column would fail it.
        EXPECT_TRUE(lines.filter(QRegularExpression("^index\\.htm\\t\\d+\\t46\\tsearch$")).size() == 1)
            << list.out.toStdString();
        // Names in a book use a backslash between folders, so images/logo.png on disk is listed as
        // images\logo.png. Four backslashes in the source are two in the pattern and match one.
        // The picture has no "search" column.
        EXPECT_TRUE(lines.filter(QRegularExpression("^images\\\\logo\\.png\\t\\d+\\t30000$")).size() == 1)
            << list.out.toStdString();

        const Outcome info = Pwbook({"info", book});
        ASSERT_EQ(info.status, 0) << info.err.toStdString();
        const QJsonObject settings = QJsonDocument::fromJson(info.out.toUtf8()).object();
        // No start page was named on the command line, so pwbook picked index.htm from the folder
        // itself.
        EXPECT_EQ(settings["SourceInfo"].toObject()["StartFile"].toString(), "index.htm");
        EXPECT_EQ(settings["EntryCount"].toInt(), layout.entries);
        EXPECT_EQ(settings["Platform"].toString(), layout.options.contains("windows") ? "windows" : "linux");

        const Outcome toc = Pwbook({"toc", book});
        EXPECT_EQ(toc.status, 0) << toc.err.toStdString();
        EXPECT_EQ(toc.out, "");  // a built book has no table of contents

        // Without this, files extracted in the round before could make the comparison below
        // succeed even if this round wrote nothing.
        QDir(Path("out")).removeRecursively();
        const Outcome extract = Pwbook({"extract", book, Path("out")});
        ASSERT_EQ(extract.status, 0) << extract.err.toStdString();
        // Comparing the whole maps catches a missing file, an extra one and a changed byte alike.
        EXPECT_EQ(FilesBelow(Path("out")), FilesBelow(Path("src")));
    }
}

// The Windows part needs the starter made by the cross compiler. The skip leaves the test at once,
// so where that starter is absent the unknown platform is not tried either.
TEST_F(PwbookTest, AWindowsBookIsNamedExeAndAnUnknownPlatformIsRefused)
{
    if (!QFileInfo::exists(QFileInfo(PW_PWBOOK).absolutePath() + "/pwstarter.exe"))
        GTEST_SKIP() << "no Windows starter: the cross compiler is not installed";
    const Outcome windows = Pwbook({"build", Path("src"), "-o", Path("novel"), "--platform", "windows", "--quiet"});
    ASSERT_EQ(windows.status, 0) << windows.err.toStdString();
    // The output was given as "novel", and ".exe" was added to it. A Windows program begins with
    // the letters MZ, which shows that the Windows starter is in front.
    EXPECT_TRUE(ReadFile(Path("novel.exe")).startsWith("MZ"));
    EXPECT_FALSE(QFileInfo::exists(Path("novel")));
    const Outcome unknown = Pwbook({"build", Path("src"), "-o", Path("other"), "--platform", "beos", "--quiet"});
    EXPECT_NE(unknown.status, 0);
    // The exit status alone would also differ from 0 after a crash or a timeout, where Outcome
    // keeps -1 and empty output; the message shows that the platform was really refused.
    EXPECT_TRUE(unknown.err.contains("Unknown platform \"beos\"")) << unknown.err.toStdString();
}

// Covers both output forms of a search: JSON for a single word and plain text for a quoted phrase.
TEST_F(PwbookTest, SearchAnswersFromTheStoredIndex)
{
    const QString book = Path("book.exe");
    ASSERT_EQ(Pwbook({"build", Path("src"), "-o", book, "--viewer", Path("interface.dll"), "--quiet"}).status, 0);

    // The page has "Welcome" and the query is in capitals, so this hit also shows that case is
    // ignored.
    const Outcome json = Pwbook({"search", book, "WELCOME", "--json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject results = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(results["total"].toInt(), 1);
    const QJsonObject hit = results["hits"].toArray().at(0).toObject();
    EXPECT_EQ(hit["path"].toString(), "index.htm");
    EXPECT_EQ(hit["title"].toString(), "Home");
    EXPECT_EQ(hit["snippet"].toString(), "Welcome");
    // A mark gives the part of the snippet to highlight; "Welcome" is 7 characters long.
    EXPECT_EQ(hit["marks"].toArray().at(0).toObject()["length"].toInt(), 7);

    const Outcome plain = Pwbook({"search", book, "\"some notes\""});
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    // The text file has no title element, so its file name stands in both columns. The snippet
    // follows on an indented line of its own.
    EXPECT_EQ(plain.out, "1 page(s) found\n\nnotes.txt\tnotes.txt\n    some notes\n");
}

// Whether a run of pwbook loaded Qt Gui, as the dynamic loader reports it.
bool LoadsQtGui(const QStringList& args)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this set, the glibc loader writes each library it looks for to standard error,
    // including those loaded while the program runs. That is why the answer can be read from
    // run.err.
    environment.insert("LD_DEBUG", "libs");
    const Outcome run = Pwbook(args, environment);
    // A run that failed early might not have reached the code that loads the library, and its "no"
    // would then mean nothing.
    EXPECT_EQ(run.status, 0) << args.join(' ').toStdString();
    return run.err.contains("libQt6Gui");
}

// Reading a book needs no pictures, and Qt Gui (with GL, fonts and X behind
// it) doubled the cost of starting a search.
TEST_F(PwbookTest, OnlyAPictureToConvertLoadsQtGui)
{
    const QString book = Path("book.exe");
    ASSERT_EQ(Pwbook({"build", Path("src"), "-o", book, "--viewer", Path("interface.dll"), "--quiet"}).status, 0);
    // These stand for the everyday commands that touch no picture to convert.
    // IconPictureIsConvertedForTheViewer is the counterpart, where the library must be loaded; it
    // keeps this test from passing merely because the loader's report could not be read.
    const QStringList runs[] = {
        {"--version"},
        {"search", book, "welcome"},
        {"info", book},
        {"check", Path("src")},
        {"build", Path("src"), "-o", Path("again.exe"), "--viewer", Path("interface.dll"), "--quiet"},
    };
    for (const QStringList& args : runs)
        EXPECT_FALSE(LoadsQtGui(args)) << args.join(' ').toStdString();
}

// Covers a missing command, an unknown one, a missing argument, folders and viewers that do not
// exist, values that are not numbers, and a text file given as a book.
TEST_F(PwbookTest, BadArgumentsFailWithAMessage)
{
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"extract", Path("book.exe")},
        {"build", Path("no-such-folder"), "-o", Path("book.exe")},
        {"build", Path("src"), "--level", "huge", "--viewer", Path("interface.dll")},
        {"build", Path("src"), "-o", Path("book.exe"), "--viewer", Path("no-viewer")},
        {"info", Path("src/notes.txt")},
        {"search", Path("src/notes.txt"), "notes"},
        {"search", Path("src/notes.txt"), "notes", "--limit", "many"},
    };
    for (const QStringList& args : cases) {
        const Outcome run = Pwbook(args);
        // Exactly 2 is asked for, so a crash or a timeout, which leaves -1, does not count as a
        // refusal.
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.trimmed().isEmpty()) << args.join(' ').toStdString();
    }
    // Two of the builds above name book.exe as their output; neither may leave a file there.
    EXPECT_FALSE(QFile::exists(Path("book.exe")));
}

// Each command listed by --help answers --help and `pwbook help` with its
// own usage on standard output.
TEST_F(PwbookTest, EveryCommandAnswersHelp)
{
    const Outcome overview = Pwbook({"--help"});
    ASSERT_EQ(overview.status, 0);
    // Takes the text between the "Commands:" heading and the first blank line after it, so the
    // list of commands follows the help itself and a new command is tested without a change here.
    const QString commands = overview.out.section("Commands:\n", 1).section("\n\n", 0, 0);
    QStringList names;
    for (const QString& line : commands.split('\n', Qt::SkipEmptyParts))
        names << line.trimmed().section(' ', 0, line.trimmed().startsWith("key ") ? 1 : 0);
    // If the layout of the help changed and the parsing found nothing, the loop below would pass
    // without testing anything; these three names prevent that.
    EXPECT_TRUE(names.contains("build") && names.contains("key new") && names.contains("search"))
        << names.join(',').toStdString();
    for (const QString& name : names) {
        // The split turns "key new" into two arguments, as a shell would pass them.
        const Outcome help = Pwbook(name.split(' ') + QStringList{"--help"});
        EXPECT_EQ(help.status, 0) << name.toStdString();
        EXPECT_TRUE(help.out.startsWith("Usage: pwbook " + name)) << help.out.toStdString();
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
        const Outcome asked = Pwbook(QStringList{"help"} + name.split(' '));
        EXPECT_EQ(asked.status, 0) << name.toStdString();
        EXPECT_EQ(asked.out, help.out) << name.toStdString();
    }
    EXPECT_TRUE(Pwbook({"build", "--help"}).out.contains("--author NAME"));
    EXPECT_EQ(Pwbook({"help", "frobnicate"}).status, 2);
}

// Many queries, one opening of the book: a JSON line per input line.
TEST_F(PwbookTest, SearchAnswersEachLineOfStandardInput)
{
    const QString book = Path("book.exe");
    ASSERT_EQ(Pwbook({"build", Path("src"), "-o", book, "--viewer", Path("interface.dll"), "--quiet"}).status, 0);
    const QStringList queries = {"welcome", "\"some notes\"", "nothing-here", "", "Sub"};
    QByteArray input;
    // Five queries over 100 lines, so each is asked 20 times; line i holds query i % 5, and the
    // answers are matched by the same rule.
    for (int i = 0; i < 100; ++i)
        input += queries[i % queries.size()].toUtf8() + '\n';
    // The environment is only spelled out because the input is the parameter after it.
    const Outcome run = Pwbook({"search", book, "--stdin", "--json"}, QProcessEnvironment::systemEnvironment(), input);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // The empty query must be answered with a line too. If it were dropped, only 80 lines would
    // come back and every later answer would be matched with the wrong query.
    ASSERT_EQ(lines.size(), 100);
    // In the order of the queries: "welcome" and the phrase hit one page each, the unknown word
    // and the empty line none, and "Sub" finds the page with that title.
    const int totals[] = {1, 1, 0, 0, 1};
    for (int i = 0; i < 100; ++i) {
        const QJsonObject answer = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(answer["query"].toString(), queries[i % queries.size()]) << i;
        EXPECT_EQ(answer["total"].toInt(), totals[i % queries.size()]) << i;
    }
    const Outcome single = Pwbook({"search", book, "welcome", "--json"});
    // Compared as parsed objects, so spacing and key order do not matter, only that both ways of
    // asking give the same answer.
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object(),
              QJsonDocument::fromJson(single.out.toUtf8()).object());
    // A query on the command line together with --stdin is refused, as it would be unclear which
    // one to answer.
    EXPECT_EQ(Pwbook({"search", book, "welcome", "--stdin"}).status, 2);
}

// The book records its source folder and book file in 255-byte fields; a
// longer path would be cut and name another folder or file.
TEST_F(PwbookTest, PathsTooLongForTheBookAreRefused)
{
    // A single name of 240 characters still fits the usual 255-byte limit of Linux file systems,
    // so the folder can be made. With the temporary folder in front and "/src" or "/book.exe"
    // behind, the full path goes over 255.
    const QString deep = Path(QString(240, 'x'));
    WriteFile(deep + "/src/index.htm", "<p>deep</p>");
    const QStringList cases[] = {
        {"build", Path("src"), "-o", deep + "/book.exe"},
        {"build", deep + "/src", "-o", Path("book.exe")},
    };
    for (const QStringList& args : cases) {
        const Outcome run = Pwbook(args + QStringList{"--viewer", Path("interface.dll"), "--quiet"});
        // Greater than 0 rather than not equal to 0, so that the -1 of a crash or timeout fails
        // here.
        EXPECT_GT(run.status, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("255")) << run.err.toStdString();
        // Hidden files are listed as well because the book is first written under a temporary name
        // that begins with a dot; a refused build must not leave that behind either.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"interface.dll"});
        EXPECT_EQ(QDir(deep).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
}

// Readers keep bookmarks and places by the book id, so a new edition must
// keep it; and a build with SOURCE_DATE_EPOCH depends on its inputs only
// (the book records its own path, so both editions are written to one).
TEST_F(PwbookTest, EditionsKeepTheirIdAndReproducibleBuildsAreByteIdentical)
{
    const QString book = Path("book.exe");
    // Reads the book anew on each call, so it answers for whatever build wrote to that path last.
    // If info fails, the object is empty and the comparisons on it fail.
    const auto aboutOf = [&] {
        const Outcome info = Pwbook({"info", book});
        return QJsonDocument::fromJson(info.out.toUtf8()).object()["AboutInfo"].toObject();
    };
    const QStringList build = {"build", Path("src"), "-o", book, "--viewer", Path("interface.dll"), "--quiet"};
    QProcessEnvironment epoch = QProcessEnvironment::systemEnvironment();
    // Seconds since 1970 in UTC; 1700000000 is 2023-11-14 22:13:20, the build time expected below.
    epoch.insert("SOURCE_DATE_EPOCH", "1700000000");
    QByteArray editions[2];
    for (QByteArray& edition : editions) {
        const Outcome run = Pwbook(build, epoch);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // Must be read inside the loop, as the next build writes over the same path.
        edition = ReadFile(book);
    }
    // The two books are compared within EXPECT_TRUE, so a failure prints the message and not the
    // bytes of both.
    EXPECT_TRUE(editions[0] == editions[1]) << "the same inputs give the same book";
    EXPECT_EQ(aboutOf()["BuildTime"].toString(), "2023-11-14T22:13:20.000");
    EXPECT_EQ(aboutOf()["BookId"].toString().size(), 38);

    const Outcome given = Pwbook(build
                                 + QStringList{"--book-id", "{garden-edition}", "--save-project", Path("garden.ebp")});
    ASSERT_EQ(given.status, 0) << given.err.toStdString();
    EXPECT_EQ(aboutOf()["BookId"].toString(), "{garden-edition}");
    // No --book-id here, so the id can only come from the project file saved by the build before.
    const Outcome compiled = Pwbook(
        {"compile", Path("garden.ebp"), "-o", book, "--viewer", Path("interface.dll"), "--quiet"});
    ASSERT_EQ(compiled.status, 0) << compiled.err.toStdString();
    EXPECT_EQ(aboutOf()["BookId"].toString(), "{garden-edition}") << "a project keeps the id";
}

// The check's exit status: 0 with warnings, 1 with warnings under --strict,
// 2 with errors; a strict build writes no book, a plain one does.
TEST_F(PwbookTest, CheckExitStatusFollowsTheWorstFinding)
{
    const QString viewer = Path("interface.dll");
    // `shows` is a piece of text that must appear in the run's output, beside the exit status
    // expected.
    struct Case {
        QStringList args;
        int status;
        const char* shows;
    };
    // The source folder has one finding: no page links to sub/page.html. The JSON count of 1 also
    // shows that the unlinked picture and text file are not counted as warnings. The same finding
    // gives 0 or 1 depending on --strict alone.
    const Case cases[] = {
        {{"check", Path("src")}, 0, "sub/page.html: warning: no page links here"},
        {{"check", Path("src"), "--strict"}, 1, "unreachable"},
        {{"check", Path("src"), "--json"}, 0, "\"warnings\": 1"},
        {{"build", Path("src"), "-o", Path("strict.exe"), "--viewer", viewer, "--strict"}, 1, "unreachable"},
        {{"build", Path("src"), "-o", Path("plain.exe"), "--viewer", viewer}, 0, "unreachable"},
    };
    for (const Case& c : cases) {
        const Outcome run = Pwbook(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString() << run.err.toStdString();
        // Both streams are searched together, so the test does not depend on which one a command
        // writes its findings to.
        EXPECT_TRUE((run.out + run.err).contains(c.shows)) << c.args.join(' ').toStdString() << run.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("strict.exe")));
    EXPECT_TRUE(QFile::exists(Path("plain.exe")));

    // Names in a book must differ by more than case, so Notes.txt beside notes.txt is an error,
    // not a warning. This needs a file system that tells the two apart.
    WriteFile(Path("src/Notes.txt"), "the same name but for case");
    EXPECT_EQ(Pwbook({"check", Path("src")}).status, 2);
}

// A project whose icon is a picture (here a 2 x 1 bitmap, blue and red) gets
// the viewer's 32 x 32, 256-colour icon image made of it.
TEST_F(PwbookTest, IconPictureIsConvertedForTheViewer)
{
    // A bitmap row is padded to a multiple of 4 bytes: two pixels of 3 bytes make 6, plus 2 of
    // padding, gives 8, and 54 + 8 is the 62 in the header. Colours are stored blue first, so
    // ff0000 is blue and 0000ff is red.
    const QByteArray bitmap = QByteArray::fromHex(
        "424d3e0000000000000036000000"  // "BM", size 62, pixels at 54
        "28000000020000000100000001001800"  // 40-byte header, 2 x 1, 24 bits
        "0000000008000000000000000000000000000000"
        "00000000"  // no palette
        "ff00000000ff0000");  // blue, red, row padding
    WriteFile(Path("icon.bmp"), bitmap);
    const QString project = Path("book.ebp");
    const QString book = Path("book.exe");
    ASSERT_EQ(Pwbook({"build", Path("src"), "-o", book, "--viewer", Path("interface.dll"), "--quiet", "--save-project",
                      project})
                  .status,
              0);
    // The icon is set by editing the saved project through the project code, so the compile below
    // has to find the picture by the path in the project.
    pw::OpenedProject opened = pw::OpenProjectSettings(project);
    opened.Settings.ViewerOption.SetNoIcon(false);
    opened.Settings.ViewerOption.SetIconFile(Path("icon.bmp"));
    pw::SaveProjectToFile(project, opened.Settings);
    // The picture and the book lie beside src and not in it, hence --allow-outside. There is no
    // -o, so the compile writes to the book path kept in the project. The helper also checks that
    // the exit status is 0.
    EXPECT_TRUE(LoadsQtGui({"compile", project, "--viewer", Path("interface.dll"), "--quiet", "--allow-outside"}));
    const QByteArray image = ReadFile(book).mid(14, 2216);
    // Little-endian fields: header size 40, width 32, height 64, one plane, 8 bits per pixel. An
    // icon image gives twice its real height because the mask is counted with the colours.
    EXPECT_EQ(image.first(16).toHex(), "28000000200000004000000001000800");
    // Scaled to 32 x 16 and centred: the mask at the image's end hides 8
    // rows above and below it and shows the 16 between.
    EXPECT_EQ(image.last(128), QByteArray(32, '\xff') + QByteArray(64, '\0') + QByteArray(32, '\xff'));
}

// Tries two ways of leaving the source folder, a link to a file outside and a book path outside.
// `build` is the user's own choice and goes through; `compile` takes its paths from a project and
// needs --allow-outside.
TEST_F(PwbookTest, ProjectReachingOutsideItsFolderIsCompiledOnlyWhenAllowed)
{
    WriteFile(Path("secret.txt"), "not for the book");
    // The link itself is in src but leads to a file beside it, so looking at its path alone would
    // not show that it goes outside.
    ASSERT_TRUE(QFile::link(Path("secret.txt"), Path("src/style.css")));
    const QString project = Path("book.ebp");
    // The book is put inside src here, so that the link is the only thing that reaches outside and
    // the refusal below can only be about it.
    const Outcome build = Pwbook({"build", Path("src"), "-o", Path("src/book.exe"), "--save-project", project,
                                  "--viewer", Path("interface.dll"), "--quiet"});
    ASSERT_EQ(build.status, 0) << build.err.toStdString();
    // The build succeeds and says so even under --quiet.
    EXPECT_TRUE(build.err.contains(Path("src/style.css") + " lies outside the source folder"))
        << build.err.toStdString();

    const QStringList compile{"compile", project, "--viewer", Path("interface.dll"), "--quiet"};
    const Outcome refused = Pwbook(compile);
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains(Path("src/style.css")) && refused.err.contains("--allow-outside"))
        << refused.err.toStdString();
    const Outcome allowed = Pwbook(compile + QStringList{"--allow-outside"});
    EXPECT_EQ(allowed.status, 0) << allowed.err.toStdString();

    // A book file outside the folder is listed the same way; one named by -o is the user's own.
    const Outcome outside = Pwbook({"build", Path("src"), "-o", Path("book.exe"), "--save-project", project, "--viewer",
                                    Path("interface.dll"), "--quiet"});
    ASSERT_EQ(outside.status, 0) << outside.err.toStdString();
    // Removes the link and not the file it points to. Now the book path saved by the last build is
    // the only one that lies outside.
    QFile::remove(Path("src/style.css"));
    EXPECT_TRUE(Pwbook(compile).err.contains(Path("book.exe")));
    // other.exe is outside as well, but it was named on the command line, and it takes the place
    // of the path in the project, so no permission is needed.
    EXPECT_EQ(Pwbook(compile + QStringList{"-o", Path("other.exe")}).status, 0);
}

// The output and the project are the same file under two spellings, so comparing the two strings
// would not be enough to notice it.
TEST_F(PwbookTest, BookNeverReplacesItsOwnProject)
{
    const QString project = Path("book.ebp");
    const Outcome run = Pwbook({"build", Path("src"), "-o", project, "--save-project", Path("src/../book.ebp"),
                                "--viewer", Path("interface.dll"), "--quiet"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("project")) << run.err.toStdString();
    // The clash must be found before anything is written: neither the book nor the project may
    // exist afterwards.
    EXPECT_FALSE(QFile::exists(project));
}

// Runs the same build without and with --include-hidden and looks for a file in a dot folder, a
// dot file and an editor's backup.
TEST_F(PwbookTest, HiddenFilesAndBackupsStayOutUnlessIncluded)
{
    WriteFile(Path("src/.git/config"), "[core]");
    WriteFile(Path("src/.htaccess"), "deny");
    WriteFile(Path("src/index.htm~"), "backup");
    const QStringList hidden{".git\\config", ".htaccess", "index.htm~"};
    for (const bool include : {false, true}) {
        QStringList args{"build", Path("src"), "-o", Path("book.exe"), "--viewer", Path("interface.dll"), "--quiet"};
        if (include)
            args << "--include-hidden";
        ASSERT_EQ(Pwbook(args).status, 0);
        const QString list = Pwbook({"list", Path("book.exe")}).out;
        // The tab after the name makes sure the name column ends there, so a longer name that
        // begins the same way does not count. Comparing with `include` tests both directions:
        // absent without the option, present with it.
        for (const QString& name : hidden)
            EXPECT_EQ(list.contains(name + '\t'), include) << name.toStdString() << include;
    }
}

// Linux allows a line break in a file name. Printed as it is, it would split the entry in two and
// break any script that reads the list line by line.
TEST_F(PwbookTest, ListWritesEachNameOnOneLine)
{
    WriteFile(Path("src/two\nlines.htm"), "x");
    ASSERT_EQ(
        Pwbook({"build", Path("src"), "-o", Path("book.exe"), "--viewer", Path("interface.dll"), "--quiet"}).status, 0);
    const Outcome list = Pwbook({"list", Path("book.exe")});
    // The line break must appear as the four characters \x0a. The pattern begins and ends with a
    // real line break, so the entry has to fill exactly one line; the 1 is the size of the
    // one-byte file.
    EXPECT_TRUE(list.out.contains(QRegularExpression("\ntwo\\\\x0alines\\.htm\\t\\d+\\t1\\tsearch\n")))
        << list.out.toStdString();
}

// A power cut after "success" must find the old file or the new one, never
// an empty one: each is synced before its rename, and its folder after.
TEST_F(PwbookTest, BookAndProjectAreSyncedBeforeTheirRenameAndTheFolderAfter)
{
    QProcess strace;
    const QString trace = Path("trace.txt");
    // -f follows threads and child processes as well, and the trace goes to a file so that it does
    // not mix with pwbook's own output. Only the three calls that matter are recorded.
    strace.start("strace",
                 {"-f", "-e", "trace=openat,fsync,rename", "-o", trace, PW_PWBOOK, "build", Path("src"), "-o",
                  Path("book.exe"), "--save-project", Path("book.ebp"), "--viewer", Path("interface.dll"), "--quiet"});
    if (!strace.waitForFinished(60000) || strace.exitCode() != 0 || !QFile::exists(trace))
        GTEST_SKIP() << "strace cannot run here";
    const QStringList lines = QString::fromUtf8(ReadFile(trace)).split('\n');
    for (const QString name : {"book.exe", "book.ebp"}) {
        // The temporary file is in the target's own folder, a dot, the name, a dot and six word
        // characters, such as .book.exe.a1B2c3. Being in the same folder keeps the rename within
        // one file system, where it replaces the old file in one step.
        const QString temp = QRegularExpression::escape(m_dir.path() + "/." + name) + "\\.\\w{6}";
        const QRegularExpression opened("openat\\(AT_FDCWD, \"" + temp + "\".* = (\\d+)$");
        // Counts how far this file has come: 1 opened, 2 synced, 3 renamed, 4 folder synced. Each
        // step is only looked for once the one before was seen, so calls in the wrong order stop
        // short of 4.
        int step = 0;
        QString fd;
        for (const QString& line : lines) {
            if (step == 0 && opened.match(line).hasMatch()) {
                // The descriptor returned by the open ties the next step to this file; a sync of
                // the other file has another number or comes before the open.
                fd = opened.match(line).captured(1);
                step = 1;
            } else if (step == 1 && line.contains(QRegularExpression("fsync\\(" + fd + "\\)\\s*= 0"))) {
                step = 2;
            } else if (step == 2
                       && line.contains(QRegularExpression("rename\\(\"" + temp + "\", \""
                                                           + QRegularExpression::escape(Path(name))
                                                           + "\"\\)\\s*= 0"))) {
                step = 3;
            } else if (step == 3 && line.contains(QRegularExpression("fsync\\(\\d+\\)\\s*= 0"))) {
                step = 4;
            }
        }
        EXPECT_EQ(step, 4) << name.toStdString() << ": opened, synced, renamed, folder synced";
    }
}

// A key pair: the secret file readable by its owner alone from its creation,
// the public file beside it, the secret never printed and never replaced.
TEST_F(PwbookTest, KeyNewWritesASecretFileForItsOwnerAlone)
{
    const QString secret = Path("keys/press.pwkey");
    QDir().mkpath(Path("keys"));
    const Outcome made = Pwbook({"key", "new", "Kitchen Garden Press", "-o", secret});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &info), 0);
    // The mask drops the file type bits. 0600 lets the owner read and write and gives nobody else
    // anything.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QStringList secretLines = QString::fromUtf8(ReadFile(secret)).split('\n', Qt::SkipEmptyParts);
    const QStringList publicLines = QString::fromUtf8(ReadFile(secret + ".pub")).split('\n', Qt::SkipEmptyParts);
    // The secret file has a heading, three lines it shares with the public file, and the secret
    // last; the public file has its own heading and the same three lines.
    ASSERT_EQ(secretLines.size(), 5);
    ASSERT_EQ(publicLines.size(), 4);
    EXPECT_EQ(secretLines[0], "Pagewright secret key 1");
    EXPECT_EQ(publicLines[0], "Pagewright public key 1");
    EXPECT_EQ(publicLines.mid(1), secretLines.mid(1, 3));
    EXPECT_EQ(publicLines[1], "name: Kitchen Garden Press");
    // The fingerprint is cut out behind its label and must be shown to the user, while the secret
    // value, cut out the same way, must be in neither stream.
    EXPECT_TRUE(made.out.contains(publicLines[2].mid(QStringLiteral("fingerprint: ").size())));
    EXPECT_FALSE((made.out + made.err).contains(secretLines[4].mid(QStringLiteral("secret: ").size())));

    const Outcome again = Pwbook({"key", "new", "Another", "-o", secret});
    EXPECT_EQ(again.status, 2);
    EXPECT_TRUE(again.err.contains("already exists; a key is never written over")) << again.err.toStdString();
    // Comparing the content shows that the refused second call, which had another name, left the
    // first key as it was.
    EXPECT_EQ(QString::fromUtf8(ReadFile(secret)).split('\n', Qt::SkipEmptyParts), secretLines);

    // The name given is the file name, made safe.
    const QString before = QDir::currentPath();
    // Without -o the key is written to the current folder, which pwbook inherits from this
    // process. The checks up to the way back are EXPECTs, which go on after a failure, so the
    // folder is put back in any case for the tests that follow.
    QDir::setCurrent(Path("keys"));
    // The slash would otherwise name a folder; it becomes an underscore in the file name. A
    // control character, as in the next line, is refused instead.
    EXPECT_EQ(Pwbook({"key", "new", "Jane/Doe"}).status, 0);
    EXPECT_EQ(Pwbook({"key", "new", "bell\x07"}).status, 2);
    QDir::setCurrent(before);
    EXPECT_TRUE(QFileInfo::exists(Path("keys/Jane_Doe.pwkey")));
}

// Signing needs the secret key file; a public one stops the build before it starts.
TEST_F(PwbookTest, SigningWithAPublicKeyFileIsRefused)
{
    // `key new` writes press.pwkey.pub beside the secret file, so the build below is given a
    // well-formed key file of the wrong kind.
    ASSERT_EQ(Pwbook({"key", "new", "Press", "-o", Path("press.pwkey")}).status, 0);
    const Outcome build = Pwbook(
        {"build", Path("src"), "-o", Path("book.exe"), "--quiet", "--sign", Path("press.pwkey.pub")});
    EXPECT_EQ(build.status, 2);
    EXPECT_TRUE(build.err.contains("is not a usable key file: it is a public key file")) << build.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("book.exe")));
}

// A signed book verifies against its signer's public key; a changed byte
// anywhere in its container, or another key, makes verify fail.
TEST_F(PwbookTest, VerifyChecksTheSignatureAndTheKey)
{
    ASSERT_EQ(Pwbook({"key", "new", "Press", "-o", Path("press.pwkey")}).status, 0);
    // Both keys carry the name "Press", so telling them apart has to rest on the key itself and
    // not on the signer's name.
    ASSERT_EQ(Pwbook({"key", "new", "Press", "-o", Path("other.pwkey")}).status, 0);
    const QString book = Path("book.exe");
    const Outcome build = Pwbook({"build", Path("src"), "-o", book, "--quiet", "--sign", Path("press.pwkey")});
    ASSERT_EQ(build.status, 0) << build.err.toStdString();
    const Outcome sound = Pwbook({"verify", book, "--key", Path("press.pwkey.pub")});
    EXPECT_EQ(sound.status, 0) << sound.out.toStdString() << sound.err.toStdString();
    EXPECT_TRUE(sound.out.contains("Signed by Press (")) << sound.out.toStdString();

    const Outcome other = Pwbook({"verify", book, "--key", Path("other.pwkey.pub")});
    EXPECT_EQ(other.status, 2);
    EXPECT_TRUE(other.out.contains("The signature is not the one asked for: the book is signed by another key"))
        << other.out.toStdString();

    // One byte changed at many places of the container, the signature included.
    const QByteArray bytes = ReadFile(book);
    // No --viewer was given, so the book begins with the starter's bytes, and its container starts
    // where the starter ends.
    const qsizetype containerAt = ReadFile(QFileInfo(PW_PWBOOK).absolutePath() + "/pwstarter").size();
    // Spreads the changes evenly: a container of 41,000 bytes gives a step of 1,000 and 41 places.
    // Division rounds down, so there are never fewer than 41 places once the container has 41
    // bytes; the minimum of 1 keeps the loop moving.
    const qsizetype step = std::max<qsizetype>(1, (bytes.size() - containerAt) / 41);
    int checked = 0;
    for (qsizetype at = containerAt; at < bytes.size(); at += step, ++checked) {
        QByteArray changed = bytes;
        // Flipping one bit always changes the byte, which writing a fixed value would not. Each
        // round starts from the untouched bytes, so only one place differs at a time.
        changed[at] = char(changed[at] ^ 0x01);
        WriteFile(Path("changed.exe"), changed);
        // No --key is given, so the book must be found changed from its own content alone.
        EXPECT_EQ(Pwbook({"verify", Path("changed.exe")}).status, 2) << "byte " << at;
    }
    EXPECT_GT(checked, 40);
}

// A project saved by `build --sign` keeps its key file's path, never the
// key; `compile` signs with it once allowed to reach outside the source
// folder (a project from someone else could name any key), and `--sign`
// names another in its place.
TEST_F(PwbookTest, AProjectKeepsItsSigningKeyFile)
{
    ASSERT_EQ(Pwbook({"key", "new", "Press", "-o", Path("press.pwkey")}).status, 0);
    ASSERT_EQ(Pwbook({"key", "new", "Other", "-o", Path("other.pwkey")}).status, 0);
    // The book is kept inside src, so the key file beside it is the only thing that makes the
    // compile below ask for --allow-outside.
    const QString book = Path("src/book"), project = Path("book.ebp");
    ASSERT_EQ(
        Pwbook({"build", Path("src"), "-o", book, "--quiet", "--sign", Path("press.pwkey"), "--save-project", project})
            .status,
        0);
    const QByteArray saved = ReadFile(project);
    EXPECT_TRUE(saved.contains(Path("press.pwkey").toUtf8()));
    EXPECT_FALSE(saved.contains(ReadFile(Path("press.pwkey")).split('\n').value(1)));
    EXPECT_FALSE(ReadFile(book).contains(Path("press.pwkey").toUtf8())) << "a book never names the key file";

    const Outcome refused = Pwbook({"compile", project, "--quiet"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains(Path("press.pwkey"))) << refused.err.toStdString();
    // `key` is the public file that the compiled book must verify against, which tells which of
    // the two keys signed it.
    struct Case {
        QStringList options;
        const char* key;
    };
    // The second case has no --allow-outside: the key named by --sign replaces the one in the
    // project, so nothing chosen by the project is outside any more.
    for (const Case& c :
         {Case{{"--allow-outside"}, "press.pwkey.pub"}, Case{{"--sign", Path("other.pwkey")}, "other.pwkey.pub"}}) {
        // Removes the book of the run before, so that verify can only read one written by this
        // compile.
        QFile::remove(book);
        const Outcome compiled = Pwbook(QStringList{"compile", project, "--quiet"} + c.options);
        ASSERT_EQ(compiled.status, 0) << compiled.err.toStdString();
        const Outcome verified = Pwbook({"verify", book, "--key", Path(c.key)});
        EXPECT_EQ(verified.status, 0) << c.key << verified.out.toStdString();
    }
}

// The book says who made it and what its readers may do.
TEST_F(PwbookTest, TitleAuthorCopyrightAndReaderSwitchesAreReadBack)
{
    const QString book = Path("docs");
    // Only "copy" is allowed, so the menu read back must have Copy on and Print and ViewSource
    // off.
    const Outcome build = Pwbook({"build", Path("src"), "-o", book, "--viewer", Path("interface.dll"), "--title",
                                  "Garden Notes", "--author", "Ada Gardener", "--copyright", "(c) 2026 Ada", "--allow",
                                  "copy", "--quiet"});
    ASSERT_EQ(build.status, 0) << build.err.toStdString();
    const Outcome info = Pwbook({"info", book});
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    const QJsonObject settings = QJsonDocument::fromJson(info.out.toUtf8()).object();
    const QJsonObject about = settings["AboutInfo"].toObject();
    EXPECT_EQ(about["Author"].toString(), "Ada Gardener");
    EXPECT_EQ(about["Copyright"].toString(), "(c) 2026 Ada");
    EXPECT_EQ(settings["ViewerOption"].toObject()["Title"].toString(), "Garden Notes");
    const QJsonObject menu = settings["MenuOption"].toObject();
    EXPECT_TRUE(menu["Copy"].toBool());
    EXPECT_FALSE(menu["Print"].toBool());
    EXPECT_FALSE(menu["ViewSource"].toBool());
    EXPECT_FALSE(build.err.contains("maker-author")) << build.err.toStdString();

    // One bad option each: a list with a known and an unknown word, a splash picture that is a
    // text file, an icon that does not exist and an author of 256 characters.
    const QStringList wrong[] = {
        {"--allow", "copy,paste"},
        {"--splash", Path("src/notes.txt")},
        {"--icon", Path("no-such-picture.png")},
        {"--author", QString(256, 'a')},
    };
    for (const QStringList& options : wrong) {
        const Outcome refused = Pwbook(
            QStringList{"build", Path("src"), "-o", Path("other"), "--viewer", Path("interface.dll"), "--quiet"}
            + options);
        EXPECT_EQ(refused.status, 2) << options.join(' ').toStdString();
        EXPECT_FALSE(refused.err.isEmpty());
        // All four use the same output name, so a file written by any one of them would be seen at
        // once.
        EXPECT_FALSE(QFile::exists(Path("other"))) << options.join(' ').toStdString();
    }
}

// A Linux book is a Linux program: its default name has no ".exe", and a
// ".exe" name given to it is warned of; the maker named as the book's
// author is warned of too.
TEST_F(PwbookTest, ALinuxBookHasNoWindowsName)
{
    // Neither -o nor --author is given: the first leads to the default name eBook in the source
    // folder, the second to the maker-author warning.
    const QStringList base{"build", Path("src"), "--viewer", Path("interface.dll")};
    const Outcome plain = Pwbook(base);
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_TRUE(QFile::exists(Path("src/eBook")));
    EXPECT_FALSE(QFile::exists(Path("src/eBook.exe")));
    EXPECT_FALSE(plain.err.contains(".exe")) << plain.err.toStdString();
    EXPECT_TRUE(plain.err.contains("(maker-author)")) << plain.err.toStdString();

    const Outcome named = Pwbook(base + QStringList{"-o", Path("garden.exe")});
    ASSERT_EQ(named.status, 0) << named.err.toStdString();
    EXPECT_TRUE(named.err.contains("garden.exe is a Linux program with a Windows name")) << named.err.toStdString();
}

// Many findings of one cause are one line; the summary stays short, points
// to the check for the full list, and --quiet keeps only the errors.
TEST_F(PwbookTest, BuildSumsUpTheCheckByCause)
{
    // 1451 links to one missing page must become a single line with a count. The 40 links to 40
    // different missing pages would take 40 lines, so the limit of 23 below only holds if the
    // summary is cut short.
    QByteArray index = "<title>Home</title>";
    for (int i = 0; i < 1451; ++i)
        index += "<a href=\"whatsnew/changelog.html\">log</a>\n";
    for (int i = 0; i < 40; ++i)
        index += "<a href=\"gone" + QByteArray::number(i) + ".html\">x</a>\n";
    WriteFile(Path("src/index.htm"), index);
    // The author is given so that the maker-author warning does not add a line to the ones
    // counted.
    const QStringList build{"build",    Path("src"),           "-o",       Path("book"),
                            "--viewer", Path("interface.dll"), "--author", "Ada"};
    const Outcome loud = Pwbook(build);
    ASSERT_EQ(loud.status, 0) << loud.err.toStdString();
    const QStringList lines = loud.err.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(
        lines.contains("whatsnew/changelog.html: warning: no file of the source folder has this name "
                       "(missing), linked from 1,451 places"))
        << loud.err.toStdString();
    EXPECT_LE(lines.size(), 23) << loud.err.toStdString();
    EXPECT_TRUE(loud.err.contains("pwbook check " + Path("src") + " lists every one")) << loud.err.toStdString();

    const Outcome quiet = Pwbook(build + QStringList{"--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.err.toStdString();
    // Missing link targets are warnings, so under --quiet nothing at all is left to print.
    EXPECT_EQ(quiet.err, "");
}

// What cannot go into the book is named all at once; --leave-out compiles
// in one step and says what was left out.
TEST_F(PwbookTest, BlockingFilesAreNamedAtOnceAndLeftOutOnRequest)
{
    // The path has 266 characters, more than a name in the book can have, while each part stays
    // under the 255 bytes a Linux file name may have, so the file can still be created.
    const QString deep = QString(100, 'd') + '/' + QString(100, 'e') + '/' + QString(60, 'f') + ".png";
    WriteFile(Path("src/" + deep), "png");
    // The byte E9 alone is not valid UTF-8, so no QString can hold this name faithfully; that is
    // why the file is made with the system call and not with WriteFile.
    const int badName = ::open(QByteArray(QFile::encodeName(Path("src/")) + "caf\xE9.html").constData(),
                               O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(badName, 0);
    ::close(badName);
    // Opening a pipe to read waits until something writes to it. A build that tried to would hang
    // until the time limit and come back with -1.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("src/pipe")).constData(), 0600), 0);
    const QStringList build{"build", Path("src"), "-o", Path("book"), "--viewer", Path("interface.dll"), "--quiet"};
    const Outcome refused = Pwbook(build);
    EXPECT_EQ(refused.status, 2);
    // Both causes must be in the output of one run, so the user can mend them together.
    EXPECT_TRUE(refused.err.contains("(long-name)") && refused.err.contains("(bad-name)")) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains("pipe")) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("book")));

    const Outcome left = Pwbook(build + QStringList{"--leave-out"});
    ASSERT_EQ(left.status, 0) << left.err.toStdString();
    EXPECT_TRUE(left.err.contains("left out: " + Path("src/" + deep))) << left.err.toStdString();
    // The two are the long path and the badly named page; the pipe is not counted.
    EXPECT_TRUE(left.err.contains("the book was written; 2 files and folders left out of it"))
        << left.err.toStdString();
}
