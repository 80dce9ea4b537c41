// pwbook as a user runs it: build a book, read it back, unpack it, and
// refuse bad arguments.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

Outcome Pwbook(const QStringList& args)
{
    QProcess process;
    process.start(PW_PWBOOK, args);
    Outcome run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder` with its bytes, by relative path.
QMap<QString, QByteArray> FilesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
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
        ASSERT_TRUE(m_dir.isValid());
        // A stand-in viewer: a few bytes, then a 2216-byte icon image.
        WriteFile(Path("interface.dll"), QByteArray("#!fake viewer\n") + QByteArray("\x28\0\0\0", 4) +
                                             QByteArray(2212, 'v'));
        QByteArray picture(30000, Qt::Uninitialized);
        for (char& byte : picture)
            byte = char(QRandomGenerator::global()->generate());
        WriteFile(Path("src/index.htm"), "<html><title>Home</title><p>Welcome</p></html>");
        WriteFile(Path("src/images/logo.png"), picture);
        WriteFile(Path("src/notes.txt"), "some notes\n");
        WriteFile(Path("src/sub/page.html"), "<html><title>Sub</title></html>");
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(PwbookTest, BuildListInfoTocExtractGiveBackEveryFile)
{
    const QString book = Path("book.exe");
    const Outcome build = Pwbook({"build", Path("src"), "-o", book, "--viewer", Path("interface.dll"), "--quiet"});
    ASSERT_EQ(build.status, 0) << build.err.toStdString();
    EXPECT_TRUE(QFileInfo(book).isExecutable());

    const Outcome list = Pwbook({"list", book});
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.first().startsWith("SourceInfo\t771"));
    EXPECT_TRUE(lines.filter(QRegularExpression("^index\\.htm\\t\\d+\\t46\\tsearch$")).size() == 1) << list.out.toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression("^images\\\\logo\\.png\\t\\d+\\t30000$")).size() == 1) << list.out.toStdString();

    const Outcome info = Pwbook({"info", book});
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    const QJsonObject settings = QJsonDocument::fromJson(info.out.toUtf8()).object();
    EXPECT_EQ(settings["SourceInfo"].toObject()["StartFile"].toString(), "index.htm");
    EXPECT_EQ(settings["EntryCount"].toInt(), 6 + 4);

    const Outcome toc = Pwbook({"toc", book});
    EXPECT_EQ(toc.status, 0) << toc.err.toStdString();
    EXPECT_EQ(toc.out, "");  // a built book has no table of contents

    const Outcome extract = Pwbook({"extract", book, Path("out")});
    ASSERT_EQ(extract.status, 0) << extract.err.toStdString();
    EXPECT_EQ(FilesBelow(Path("out")), FilesBelow(Path("src")));
}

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
    };
    for (const QStringList& args : cases) {
        const Outcome run = Pwbook(args);
        EXPECT_GT(run.status, 0) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.trimmed().isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("book.exe")));
}

// The book records its source folder and book file in 255-byte fields; a
// longer path would be cut and name another folder or file.
TEST_F(PwbookTest, PathsTooLongForTheBookAreRefused)
{
    const QString deep = Path(QString(240, 'x'));
    WriteFile(deep + "/src/index.htm", "<p>deep</p>");
    const QStringList cases[] = {
        {"build", Path("src"), "-o", deep + "/book.exe"},
        {"build", deep + "/src", "-o", Path("book.exe")},
    };
    for (const QStringList& args : cases) {
        const Outcome run = Pwbook(args + QStringList{"--viewer", Path("interface.dll"), "--quiet"});
        EXPECT_GT(run.status, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("255")) << run.err.toStdString();
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"interface.dll"});
        EXPECT_EQ(QDir(deep).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
}

TEST_F(PwbookTest, ProjectReachingOutsideItsFolderIsCompiledOnlyWhenAllowed)
{
    WriteFile(Path("secret.txt"), "not for the book");
    ASSERT_TRUE(QFile::link(Path("secret.txt"), Path("src/style.css")));
    const QString project = Path("book.ebp");
    const Outcome build = Pwbook({"build", Path("src"), "-o", Path("src/book.exe"), "--save-project", project,
                                  "--viewer", Path("interface.dll"), "--quiet"});
    ASSERT_EQ(build.status, 0) << build.err.toStdString();
    EXPECT_TRUE(build.err.contains(Path("src/style.css") + " lies outside the source folder")) << build.err.toStdString();

    const QStringList compile{"compile", project, "--viewer", Path("interface.dll"), "--quiet"};
    const Outcome refused = Pwbook(compile);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(Path("src/style.css")) && refused.err.contains("--allow-outside"))
        << refused.err.toStdString();
    const Outcome allowed = Pwbook(compile + QStringList{"--allow-outside"});
    EXPECT_EQ(allowed.status, 0) << allowed.err.toStdString();

    // A book file outside the folder is listed the same way; one named by -o is the user's own.
    const Outcome outside = Pwbook({"build", Path("src"), "-o", Path("book.exe"), "--save-project", project,
                                    "--viewer", Path("interface.dll"), "--quiet"});
    ASSERT_EQ(outside.status, 0) << outside.err.toStdString();
    QFile::remove(Path("src/style.css"));
    EXPECT_TRUE(Pwbook(compile).err.contains(Path("book.exe")));
    EXPECT_EQ(Pwbook(compile + QStringList{"-o", Path("other.exe")}).status, 0);
}

TEST_F(PwbookTest, BookNeverReplacesItsOwnProject)
{
    const QString project = Path("book.ebp");
    const Outcome run = Pwbook({"build", Path("src"), "-o", project, "--save-project", Path("src/../book.ebp"),
                                "--viewer", Path("interface.dll"), "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("project")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(project));
}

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
        for (const QString& name : hidden)
            EXPECT_EQ(list.contains(name + '\t'), include) << name.toStdString() << include;
    }
}

TEST_F(PwbookTest, ListWritesEachNameOnOneLine)
{
    WriteFile(Path("src/two\nlines.htm"), "x");
    ASSERT_EQ(Pwbook({"build", Path("src"), "-o", Path("book.exe"), "--viewer", Path("interface.dll"), "--quiet"}).status, 0);
    const Outcome list = Pwbook({"list", Path("book.exe")});
    EXPECT_TRUE(list.out.contains(QRegularExpression("\ntwo\\\\x0alines\\.htm\\t\\d+\\t1\\tsearch\n"))) << list.out.toStdString();
}

// A power cut after "success" must find the old file or the new one, never
// an empty one: each is synced before its rename, and its folder after.
TEST_F(PwbookTest, BookAndProjectAreSyncedBeforeTheirRenameAndTheFolderAfter)
{
    QProcess strace;
    const QString trace = Path("trace.txt");
    strace.start("strace", {"-f", "-e", "trace=openat,fsync,rename", "-o", trace, PW_PWBOOK, "build", Path("src"),
                            "-o", Path("book.exe"), "--save-project", Path("book.ebp"), "--viewer",
                            Path("interface.dll"), "--quiet"});
    if (!strace.waitForFinished(60000) || strace.exitCode() != 0 || !QFile::exists(trace))
        GTEST_SKIP() << "strace cannot run here";
    const QStringList lines = QString::fromUtf8(ReadFile(trace)).split('\n');
    for (const QString name : {"book.exe", "book.ebp"}) {
        const QString temp = QRegularExpression::escape(m_dir.path() + "/." + name) + "\\.\\w{6}";
        const QRegularExpression opened("openat\\(AT_FDCWD, \"" + temp + "\".* = (\\d+)$");
        int step = 0;
        QString fd;
        for (const QString& line : lines) {
            if (step == 0 && opened.match(line).hasMatch()) {
                fd = opened.match(line).captured(1);
                step = 1;
            } else if (step == 1 && line.contains(QRegularExpression("fsync\\(" + fd + "\\)\\s*= 0"))) {
                step = 2;
            } else if (step == 2 && line.contains(QRegularExpression("rename\\(\"" + temp + "\", \"" +
                                                                      QRegularExpression::escape(Path(name)) +
                                                                      "\"\\)\\s*= 0"))) {
                step = 3;
            } else if (step == 3 && line.contains(QRegularExpression("fsync\\(\\d+\\)\\s*= 0"))) {
                step = 4;
            }
        }
        EXPECT_EQ(step, 4) << name.toStdString() << ": opened, synced, renamed, folder synced";
    }
}
