// The check and the compile tell of the same problems in the same words:
// what the compile refuses or leaves out, the check finds first.
#include "compile/BookCheck.h"
#include "compile/CompileBook.h"
#include "compile/CompileChecks.h"
#include "compile/SourceTree.h"
#include "container/BookReader.h"
#include "project/NewProject.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pw;

namespace {

// Job compiles with this key and BookReader opens the result with it, so both must use the same
// one.
const QByteArray Key = "testkey";

// Each test writes its files below Source(), calls Scan once they are all there, and then compares
// Check with Compile(Job()). Both work on the tree that Scan built, so a file added later is
// unknown to them, and before the first Scan there is no tree to use.
class SharedProblemsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The viewer lies beside the source folder, not in it, so the scan does not take it for a
        // file of the book.
        WriteFile(m_dir.filePath("interface.dll"), "#!fake viewer\n");
        QDir().mkpath(Source());
    }

    // Ends in a slash, so tests can append a relative name directly.
    QString Source() const { return m_dir.filePath("src") + u'/'; }
    QString Book() const { return m_dir.filePath("book"); }

    // Replaces the tree, so nodes found earlier and jobs made earlier would point into a deleted
    // one.
    void Scan()
    {
        m_tree = NewSourceTree();
        LoadSourceFolder(*m_tree, Source());
        ChooseStartPage(*m_tree);
    }

    CheckReport Check() const { return CheckBook({m_tree.get(), Source(), {}, nullptr}); }

    // The lists and the stream are taken from the tree at this moment, but job.SourceTree only
    // borrows it. A job must therefore not be used after another Scan.
    CompileJob Job()
    {
        CompileJob job;
        job.Settings = NewProjectSettings();
        job.Settings.SourceInfo.SetSourceFolder(Source());
        job.Settings.SourceInfo.SetOutputFile(Book());
        job.Settings.SourceTree = WriteTreeStream(*m_tree);
        job.IncludeList = GetIncludeList(*m_tree);
        job.SearchList = GetSearchList(*m_tree);
        job.SourceTree = m_tree.get();
        job.ViewerImagePath = m_dir.filePath("interface.dll");
        job.BookKey = Key;
        return job;
    }

    // Takes the job by value, so a test can compile, change one setting and compile the same job
    // again.
    static CompileResult Compile(CompileJob job)
    {
        return CompileBook(std::move(job), [](const QString&, int) { return true; });
    }

    // "code page: reason" of each finding the compile is concerned with.
    static QStringList FileFindings(const CheckReport& report)
    {
        // Findings about links, such as "missing", are passed over here, because leaving out a
        // file is no answer to them.
        QStringList lines;
        for (const CheckFinding& finding : report.Findings)
            if (CanLeaveOut(finding.Code))
                lines << QStringLiteral("%1 %2: %3").arg(finding.Code, finding.Page, finding.Reason);
        return lines;
    }

    QTemporaryDir m_dir;
    // Empty until Scan fills it.
    std::unique_ptr<TreeModel> m_tree;
};

}  // namespace

// A copied documentation tree whose scripts are links to files not copied.
TEST_F(SharedProblemsTest, BrokenLinkIsFoundWithItsPagesAndLeftOutInTheSameWords)
{
    WriteFile(Source() + "index.html",
              "<title>Docs</title>\n<script src=\"_static/jquery.js\"></script>\n<p>text</p>\n");
    QDir().mkpath(Source() + "_static");
    // Creating a link does not need its target to exist, so this gives a name in the folder with
    // no file behind it.
    ASSERT_EQ(::symlink("/usr/share/javascript/no-such-package/jquery.js",
                        QFile::encodeName(Source() + "_static/jquery.js").constData()),
              0);
    Scan();

    const CheckReport report = Check();
    EXPECT_EQ(FileFindings(report), QStringList{"gone _static/jquery.js: " + GoneReason()});
    const auto link = std::find_if(report.Findings.begin(), report.Findings.end(),
                                   [](const CheckFinding& f) { return f.Page == u"index.html"; });
    ASSERT_NE(link, report.Findings.end());
    EXPECT_EQ(link->Code, "missing");
    EXPECT_EQ(link->Line, 2);
    EXPECT_EQ(link->Target, "_static/jquery.js");
    EXPECT_TRUE(link->Reason.contains(GoneReason())) << link->Reason.toStdString();

    const CompileResult result = Compile(Job());
    ASSERT_EQ(result.Outcome, CompileOutcome::Written) << result.Error.toStdString();
    // A gone file does not stop the compile: the book is written without LeaveOutProblems being
    // set. The full path stands here where the check gives a relative one, but the reason is the
    // same text.
    EXPECT_EQ(result.LeftOut, QStringList{Source() + "_static/jquery.js: " + GoneReason()});
    EXPECT_TRUE(result.Warnings.isEmpty()) << result.Warnings.join('\n').toStdString();
}

// A non-UTF-8 name, a path over 255 bytes and a folder that cannot be read
// all stop the compile at once, each named; "leave out" compiles in one step.
// A FIFO is never marked for the book.
TEST_F(SharedProblemsTest, EveryBlockingProblemIsNamedAtOnceAndLeftOutInOneStep)
{
    WriteFile(Source() + "index.html", "<title>Home</title>");
    // The name is put together as bytes because a lone E9 is not valid UTF-8 and would not survive
    // the way through a QString.
    const int badName = ::open(QByteArray(QFile::encodeName(Source()) + "caf\xE9.html").constData(), O_CREAT | O_WRONLY,
                               0644);
    ASSERT_GE(badName, 0);
    ::close(badName);
    // 100 + 1 + 100 + 1 + 60 + 4 makes 266 bytes, over the limit of 255 for the path, while each
    // single name stays short enough for the file system.
    const QString deep = QString(100, 'd') + u'/' + QString(100, 'e') + u'/' + QString(60, 'f') + ".png";
    WriteFile(Source() + deep, "png");
    // Opening a FIFO for reading waits until someone writes to it, so packing or indexing one
    // could hang the compile.
    ASSERT_EQ(mkfifo(QFile::encodeName(Source() + "pipe.dat").constData(), 0600), 0);
    Scan();
    const TreeNode* pipe = m_tree->FindNode(
        [](const TreeNode& n) { return n.Cell(SourceColumn::Source).Text() == u"pipe.dat"; });
    ASSERT_TRUE(pipe);
    EXPECT_FALSE(pipe->Cell(SourceColumn::Include).IsTrue());
    EXPECT_FALSE(pipe->Cell(SourceColumn::Search).IsTrue());

    // As a folder this user cannot list would be (the tests run as root).
    const QString locked = Source() + "locked";
    QDir().mkpath(locked);
    // The folder is handed over as a list, as it can in fact be read here. The expected order puts
    // the two files before it.
    const std::vector<FileProblem> problems = FileProblems(GetIncludeList(*m_tree), Source(), {locked});
    QStringList words;
    for (const FileProblem& problem : problems)
        words << problem.Code;
    EXPECT_EQ(words, (QStringList{"bad-name", "long-name", "unreadable-folder"}));
    EXPECT_EQ(BlockingProblems(problems).size(), 3u);

    const CheckReport report = Check();
    QStringList found;
    for (const CheckFinding& finding : report.Findings)
        if (finding.Level == Severity::Error)
            found << finding.Code;
    // The check was not told about the locked folder, so it reports the two bad files only.
    EXPECT_EQ(found, (QStringList{"bad-name", "long-name"}));

    CompileJob job = Job();
    // Without the tree, the job still names the files through the lists taken from it, and the
    // locked folder comes in by hand.
    job.SourceTree = nullptr;
    job.UnreadableFolders = {locked};
    const CompileResult refused = Compile(job);
    ASSERT_EQ(refused.Outcome, CompileOutcome::Failed);
    // One error text must hold all three problems, so that the author does not meet them one
    // compile at a time.
    for (const FileProblem& problem : problems)
        EXPECT_TRUE(refused.Error.contains(ProblemLine(problem))) << refused.Error.toStdString();
    // A refused compile must not leave a book behind, not even a partial one.
    EXPECT_FALSE(QFileInfo::exists(Book()));

    job.LeaveOutProblems = true;
    const CompileResult written = Compile(job);
    ASSERT_EQ(written.Outcome, CompileOutcome::Written) << written.Error.toStdString();
    QStringList lines;
    for (const FileProblem& problem : problems)
        lines << ProblemLine(problem);
    // The lines left out are the ones the refusal showed, in the same order.
    EXPECT_EQ(written.LeftOut, lines);
    QStringList entries;
    const BookReader book(Book(), Key);
    for (const TResEntry& entry : book.Entries())
        entries << entry.Name;
    EXPECT_TRUE(entries.contains("index.html"));
    EXPECT_FALSE(entries.contains("pipe.dat"));
}

// What the check passes, the compile packs without a word.
TEST_F(SharedProblemsTest, AFolderTheCheckPassesCompilesWithoutAWarning)
{
    // The two pages link to each other and the picture exists, so no target is missing and no page
    // is unreachable from the start page.
    WriteFile(Source() + "index.html", "<title>Home</title><a href='sub/page.html'>on</a><img src='pic.png'>");
    WriteFile(Source() + "sub/page.html", "<title>Sub</title><a href='../index.html'>back</a>");
    WriteFile(Source() + "pic.png", "png");
    Scan();
    const CheckReport report = Check();
    // Only errors and warnings must be absent; findings of a lower level would not fail this.
    EXPECT_EQ(report.Count(Severity::Error) + report.Count(Severity::Warning), 0);
    const CompileResult result = Compile(Job());
    ASSERT_EQ(result.Outcome, CompileOutcome::Written) << result.Error.toStdString();
    EXPECT_TRUE(result.Warnings.isEmpty()) << result.Warnings.join('\n').toStdString();
    EXPECT_TRUE(result.LeftOut.isEmpty()) << result.LeftOut.join('\n').toStdString();
}

// 1,451 links to one missing page are one cause.
TEST_F(SharedProblemsTest, FindingsAreGroupedByCauseAndTarget)
{
    QByteArray page = "<title>Home</title>\n";
    for (int i = 0; i < 1451; ++i)
        page += "<a href=\"whatsnew/changelog.html\">log</a>\n";
    page += "<a href=\"gone.html\">gone</a>\n";
    WriteFile(Source() + "index.html", page);
    // No page links to these two, so both are unreachable and fall into one group.
    WriteFile(Source() + "orphan1.html", "<title>1</title>");
    WriteFile(Source() + "orphan2.html", "<title>2</title>");
    Scan();
    const CheckReport report = Check();
    const std::vector<FindingGroup> groups = GroupFindings(report);
    QStringList lines;
    for (const FindingGroup& group : groups)
        lines << GroupLine(report, group);
    // Stops here on a wrong count, since the checks below index the list.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0],
              "whatsnew/changelog.html: warning: no file of the source folder has this name (missing), "
              "linked from 1,451 places");
    EXPECT_EQ(lines[1],
              "unreachable: warning: no page links here from the start page and no contents entry opens "
              "it, 2 files");
    // A group with a single finding is shown by its page and line, not by a count.
    EXPECT_TRUE(lines[2].startsWith("index.html:1453: warning:")) << lines[2].toStdString();
}
