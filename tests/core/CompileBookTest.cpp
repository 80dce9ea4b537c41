// The compile: the book it writes, its progress calls, every way it ends,
// and the faults it guards against.
#include "Error.h"
#include "app/AppConstants.h"
#include "compile/BookCheck.h"
#include "compile/CompileBook.h"
#include "compile/CompileChecks.h"
#include "compile/IconChange.h"
#include "compile/SourceTree.h"
#include "container/BookReader.h"
#include "container/BookSearchIndex.h"
#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/JpegToBitmap.h"
#include "container/ResFileAccess.h"
#include "format/BookArchive.h"
#include "format/SearchPartSources.h"
#include "project/NewProject.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include "InstallValues.h"

#include "DiskFull.h"

#include "TestFiles.h"
#include "../JpegPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pw;

namespace {

// Job() compiles with this key and the readers open the book with it; the two have to agree.
const QByteArray Key = "testkey";
// The length is given because the bytes contain zeros: taken as a C string, the array would end
// after its first byte.
const QByteArray IconHeaderWord("\x28\x00\x00\x00", 4);

// A stand-in for the viewer program: a few bytes, then its 2216-byte icon image.
QByteArray FakeViewer()
{
    return QByteArray("#!fake viewer\n") + IconHeaderWord + QByteArray(TIconChange::IconImageSize - 4, 'v');
}

// The seed makes the bytes repeatable, and as noise they do not shrink when compressed, which the
// tests on stored sizes and full disks depend on.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

// A small grey JPEG picture.
QByteArray GreyJpeg()
{
    // The values run from 0 to 240 across the 16 pixels of a row, so they fit in one sample each.
    return EncodeJpeg({}, [](int, JSAMPLE* row) {
        for (int x = 0; x < 16; ++x)
            row[x] = JSAMPLE(x * 16);
    });
}

// Keeps the order of the book, which many tests compare as a whole.
QStringList EntryNames(const BookReader& book)
{
    QStringList names;
    for (const TResEntry& entry : book.Entries())
        names << entry.Name;
    return names;
}

// The settings entries in the order the compile writes them, ahead of every packed file.
const QStringList SettingsEntries{EntrySourceInfo, EntrySourceTree,   EntryAboutInfo,
                                  EntryMenuOption, EntryViewerOption, EntryGlobal};
// The search index of a book whose pages' kept text fills one block: the
// block, then after the last file the terms, postings and head.
const QStringList SmallSearchIndex{"SearchText.1", "SearchTerms.1", "SearchPostings.1", "SearchHead"};

using Calls = QList<std::pair<QString, int>>;

// Each test works in one temporary folder with the sources in "src", a viewer file and the book
// beside them. The usual order is AddSource, then Job, which scans the folder, then Compile.
class CompileBookTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        WriteFile(ViewerPath(), FakeViewer());
        QDir().mkpath(SourcePath());
    }

    // The slash at the end is needed: names are appended to this path directly.
    QString SourcePath() const { return m_dir.filePath("src") + '/'; }
    QString ViewerPath() const { return m_dir.filePath("interface.dll"); }
    QString OutputPath() const { return m_dir.filePath("book.exe"); }

    // Returns the full path, the form in which the include list and the error messages name a
    // file.
    QString AddSource(const QString& name, const QByteArray& bytes)
    {
        WriteFile(SourcePath() + name, bytes);
        return SourcePath() + name;
    }

    // A job over the source folder as it is now, the start page left to the compile.
    CompileJob Job()
    {
        CompileJob job;
        job.Settings = NewProjectSettings();
        job.Settings.SourceInfo.SetSourceFolder(SourcePath());
        job.Settings.SourceInfo.SetOutputFile(OutputPath());
        // Without an icon and a splash the compile needs no picture file; tests about those switch
        // them back on.
        job.Settings.ViewerOption.SetNoIcon(true);
        job.Settings.ViewerOption.SetNoSplash(true);
        // Replaces the tree that an earlier Job() filled. An earlier job still points to that old
        // tree, so only the latest job may be compiled.
        m_tree = NewSourceTree();
        LoadSourceFolder(*m_tree, SourcePath());
        // The stored tree and both lists are snapshots: a file added or removed after this point
        // does not change the job.
        job.Settings.SourceTree = WriteTreeStream(*m_tree);
        job.IncludeList = GetIncludeList(*m_tree);
        job.SearchList = GetSearchList(*m_tree);
        job.SourceTree = m_tree.get();
        job.ViewerImagePath = ViewerPath();
        job.BookKey = Key;
        return job;
    }

    // Compiles, recording every progress call; once `stopAt` is met (a stage
    // text) every answer is stop, as from a cancelled progress window.
    CompileResult Compile(CompileJob job, const QString& stopAt = {})
    {
        // Only the calls of the latest compile are kept.
        m_calls.clear();
        bool cancelled = false;
        return CompileBook(std::move(job), [&](const QString& stage, int steps) {
            // Recorded before the answer is worked out, so the stage that is answered with stop is
            // itself in the list.
            m_calls.append({stage, steps});
            // Once set, the flag stays set, so every later call hears stop as well.
            cancelled = cancelled || stage == stopAt;
            return !cancelled;
        });
    }

    // Files in the work folder besides the source folder and the viewer.
    QStringList OtherFiles() const
    {
        // Hidden files are listed too, or a temporary file whose name starts with a dot would go
        // unnoticed.
        QStringList names = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll("src");
        names.removeAll("interface.dll");
        return names;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TreeModel> m_tree;
    Calls m_calls;
};

}  // namespace

// The full round trip of a plain compile: the calls it makes, the file it leaves, and what a
// reader gets back out of that file.
TEST_F(CompileBookTest, BookHoldsViewerSettingsAndEveryFileInListOrder)
{
    const QByteArray page = "<html><title>Start</title>Hello</html>";
    const QByteArray logo = RandomBytes(100000, 1);
    AddSource("index.htm", page);
    AddSource("images/Logo.GIF", logo);
    AddSource("notes.txt", "plain notes");
    AddSource("style.css", "body { color: navy }");

    ASSERT_EQ(Compile(Job()).Outcome, CompileOutcome::Written);

    // A stage counts 10 steps and a packed file 1. Files are reported by entry name, in lower case
    // with backslashes, so images/Logo.GIF appears as images\logo.gif. The space in front of "Save
    // complete" is part of the text.
    const Calls expected{{"Compile Begin", 10}, {" Save complete", 10}, {"images\\logo.gif", 1},     {"index.htm", 1},
                         {"notes.txt", 1},      {"style.css", 1},       {"Write File complete", 10}, {"Finished", 10}};
    EXPECT_EQ(m_calls, expected);
    // The book starts with the viewer program, unchanged because no icon is set; the container
    // follows it.
    EXPECT_TRUE(ReadFile(OutputPath()).startsWith(FakeViewer()));
    EXPECT_TRUE(QFileInfo(OutputPath()).isExecutable());
    EXPECT_EQ(OtherFiles(), QStringList{"book.exe"});  // no temporary file left behind

    BookReader book(OutputPath(), Key);
    // The whole order matters: settings, files in list order, the search index, and the two
    // digests at the end.
    EXPECT_EQ(EntryNames(book), SettingsEntries
                                    + QStringList({"images\\logo.gif", "index.htm", "notes.txt", "style.css"})
                                    + SmallSearchIndex + QStringList({EntryProgramDigest, EntryBookDigest}));
    EXPECT_EQ(book.ReadPackedFile("images\\logo.gif"), logo);
    // Entries are found whatever the letter case of the name asked for.
    EXPECT_EQ(book.ReadPackedFile("INDEX.HTM"), page);
    QStringList searched;
    // Only the page and the text file are searched; the picture and the style sheet are not.
    for (const TResEntry& entry : book.Entries()) {
        if (BookReader::IsSearched(entry))
            searched << entry.Name;
    }
    EXPECT_EQ(searched, (QStringList{"index.htm", "notes.txt"}));
    // The searched pages' words are stored, titled, in book order.
    const std::unique_ptr<BookSearch> search = LoadStoredSearch(book);
    ASSERT_TRUE(search);
    const SearchResults start = search->Find("start", 10);
    // "start" stands only in the page's title, so the hit is a title match and its snippet is the
    // body text.
    ASSERT_EQ(start.hits.size(), 1u);
    EXPECT_EQ(start.hits[0].path, "index.htm");
    EXPECT_TRUE(start.hits[0].titleMatch);
    EXPECT_EQ(start.hits[0].snippet, "Hello");
    const SearchResults notes = search->Find("PLAIN", 10);
    ASSERT_EQ(notes.hits.size(), 1u);
    // A text file has no title of its own, so the entry name serves as one.
    EXPECT_EQ(notes.hits[0].title, "notes.txt");
    // The compile marked the start page in the record and in the stored tree.
    const TeBookSet2 settings = book.Settings();
    // Job() named no start page, so this value was set by the compile itself.
    EXPECT_EQ(settings.SourceInfo.StartFile(), "index.htm");
    std::unique_ptr<TreeModel> tree = NewSourceTree();
    ReadTreeStream(settings.SourceTree, *tree);
    EXPECT_EQ(GetStartPage(*tree, SourcePath()), "index.htm");
    // The job had the splash switched off, so there is no splash entry to read.
    EXPECT_FALSE(book.ReadSplash());
}

// The check before a compile reads each page's search text from its parse
// of the page; the compile takes that text for a page that did not change
// since, and reads a changed page again.
TEST_F(CompileBookTest, SearchTextReadByTheCheckIsTakenForUnchangedPagesAlone)
{
    AddSource("a.htm", "<title>A</title><p>apple</p>");
    const QString changed = AddSource("b.htm", "<title>B</title><p>banana</p>");
    // Has to come before the check, which uses the tree that Job() fills.
    CompileJob job = Job();
    // The last argument tells the check where to put the search texts, keyed by the full path of
    // each page.
    const CheckReport report = CheckBook({m_tree.get(), SourcePath(), {}, nullptr, &job.SearchTexts});
    ASSERT_EQ(report.Pages, 2);
    ASSERT_EQ(job.SearchTexts.size(), 2);
    const KnownSearchText& read = job.SearchTexts[SourcePath() + "a.htm"];
    EXPECT_EQ(read.Text.Title, "A");
    EXPECT_EQ(read.Text.Body, "apple");

    // The word is in no file, so finding it later proves that the compile used this text and did
    // not read a.htm again.
    job.SearchTexts[SourcePath() + "a.htm"].Text.Body = "taken";  // stands for what the check read
    // "cherry" is as long as "banana", so the size of the file alone does not show that it
    // changed.
    WriteFile(changed, "<title>B</title><p>cherry</p>");
    ASSERT_EQ(Compile(std::move(job)).Outcome, CompileOutcome::Written);

    BookReader book(OutputPath(), Key);
    const std::unique_ptr<BookSearch> search = LoadStoredSearch(book);
    ASSERT_TRUE(search);
    // "taken" without "apple" shows that the first page was not read again; "cherry" without
    // "banana" shows that the second one was.
    EXPECT_EQ(search->Find("taken", 10).hits.size(), 1u);
    EXPECT_EQ(search->Find("apple", 10).hits.size(), 0u);
    EXPECT_EQ(search->Find("cherry", 10).hits.size(), 1u);
    EXPECT_EQ(search->Find("banana", 10).hits.size(), 0u);
}

// The text a large index keeps for snippets is stored in blocks among the
// pages, each after the last page it holds, so that the compile never holds
// the text of the whole book; both readers, with Qt and without, find every
// page.
TEST_F(CompileBookTest, LargeSearchIndexKeepsItsTextInBlocksAmongThePages)
{
    // The phrase has 12 bytes, and one repeat more than fits takes each page past the limit of
    // kept text, so every page fills its whole share of a block.
    const QByteArray pageText = QByteArray("lorem ipsum ").repeated(int(SearchTextKeptBytes / 12 + 1));
    // Two digits with a leading zero keep the order of names equal to the order of numbers.
    for (int i = 0; i < 20; ++i)
        AddSource(QStringLiteral("p%1.htm").arg(i, 2, 10, QChar(u'0')),
                  "<p>unique" + QByteArray::number(100 + i) + " " + pageText + "</p>");
    CompileJob job = Job();
    // BookArchive::Open below is given no key, so this book is made with the installed key and not
    // with the test's own.
    job.BookKey = install::BookKey;
    ASSERT_EQ(Compile(std::move(job)).Outcome, CompileOutcome::Written);

    BookReader book(OutputPath(), install::BookKey);
    // Without the settings entries, index 0 is the first page.
    const QStringList entries = EntryNames(book).mid(SettingsEntries.size());
    const qsizetype perBlock = qsizetype(SearchTextBlockBytes / SearchTextKeptBytes);
    EXPECT_EQ(entries.indexOf("SearchText.1"), perBlock);  // after the pages it holds
    // Two runs of pages and the first block stand before it. With 8 pages to a block, the blocks
    // would be at 8 and 17, and the last 4 pages would go into the third.
    EXPECT_EQ(entries.indexOf("SearchText.2"), 2 * perBlock + 1);
    // The block that is only partly full is written after the last page, ahead of the terms.
    EXPECT_EQ(entries.mid(entries.size() - 6), QStringList({"SearchText.3", "SearchTerms.1", "SearchPostings.1",
                                                            "SearchHead", EntryProgramDigest, EntryBookDigest}));
    const std::unique_ptr<BookSearch> withQt = LoadStoredSearch(book);
    ASSERT_TRUE(withQt);
    std::string error;
    const std::unique_ptr<BookArchive> archive = BookArchive::Open(QFile::encodeName(OutputPath()).toStdString(),
                                                                   error);
    ASSERT_TRUE(archive) << error;
    const std::unique_ptr<BookSearch> withoutQt = OpenArchiveSearch(*archive, error);
    ASSERT_TRUE(withoutQt) << error;
    for (int i = 0; i < 20; ++i) {
        const std::string word = "unique" + std::to_string(100 + i);  // none starts another
        // The same book must give the same hits through both readers.
        for (const BookSearch* search : {withQt.get(), withoutQt.get()}) {
            const SearchResults found = search->Find(word, 10);
            ASSERT_EQ(found.hits.size(), 1u) << word;
            EXPECT_EQ(found.hits[0].path, QStringLiteral("p%1.htm").arg(i, 2, 10, QChar(u'0')).toStdString());
            // The word opens its page, so it lies within the part of the text that is kept.
            EXPECT_NE(found.hits[0].snippet.find(word), std::string::npos);
        }
    }
}

// An empty folder name has an outcome of its own, apart from Failed. It ends the compile before
// the first progress call, although the lists of the job are filled.
TEST_F(CompileBookTest, EmptySourceFolderNameDoesNothing)
{
    AddSource("index.htm", "page");
    CompileJob job = Job();
    job.Settings.SourceInfo.SetSourceFolder("");
    EXPECT_EQ(Compile(std::move(job)).Outcome, CompileOutcome::NoSourceFolder);
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_TRUE(OtherFiles().isEmpty());
}

TEST_F(CompileBookTest, LostSourcesFailAndLeaveTheOldBook)
{
    // How the sources were lost, and a word the message must hold.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[this] { QDir(SourcePath()).removeRecursively(); }, "does not exist"},
        {[this] { QDir().rename(SourcePath(), m_dir.filePath("moved")); }, "does not exist"},
        {[this] { QFile::remove(SourcePath() + "a.htm"), QFile::remove(SourcePath() + "b.png"); },
         "None of the 2 files"},
    };
    for (const auto& [lose, word] : cases) {
        // Clears what the renaming case left behind, so each case starts from the same folders.
        QDir(m_dir.filePath("moved")).removeRecursively();
        AddSource("a.htm", "a");
        AddSource("b.png", "b");
        // Made while both files still exist, so the job lists files that the next line takes away.
        const CompileJob job = Job();
        lose();
        WriteFile(OutputPath(), "old book");
        const CompileResult result = Compile(job);
        EXPECT_EQ(result.Outcome, CompileOutcome::Failed) << word;
        EXPECT_TRUE(result.Error.contains(word)) << result.Error.toStdString();
        EXPECT_EQ(ReadFile(OutputPath()), "old book") << word;
        // The loss is noticed before the first stage is announced.
        EXPECT_TRUE(m_calls.isEmpty()) << word;
    }
}

TEST_F(CompileBookTest, StopAnsweredAtAnyStageLeavesTheOldBook)
{
    AddSource("a.htm", "a");
    AddSource("b.htm", "b");
    AddSource("c.htm", "c");
    // The stage whose answer is stop, and the last call made.
    const std::pair<QString, QString> cases[] = {
        {"Compile Begin", "Compile Begin"},
        {" Save complete", " Save complete"},
        {"b.htm", "Write File complete"},  // packing ends, the next call hears stop too
        {"Write File complete", "Write File complete"},
        {"Finished", "Finished"},
    };
    // Even a stop in answer to "Finished" keeps the old book, so the new one may take its place
    // only after that answer has been heard.
    for (const auto& [stopAt, last] : cases) {
        WriteFile(OutputPath(), "old book");
        EXPECT_EQ(Compile(Job(), stopAt).Outcome, CompileOutcome::Stopped) << stopAt.toStdString();
        // Shows that no call follows once the compile has accepted the stop.
        EXPECT_EQ(m_calls.last().first, last) << stopAt.toStdString();
        EXPECT_EQ(ReadFile(OutputPath()), "old book") << stopAt.toStdString();
        // Only the old book is left, so the unfinished one was cleared away.
        EXPECT_EQ(OtherFiles(), QStringList{"book.exe"}) << stopAt.toStdString();
    }
}

TEST_F(CompileBookTest, CancelAfterFinishedStillWritesTheBook)
{
    AddSource("a.htm", "a");
    bool cancelled = false;
    // Calls CompileBook directly, because the helper's callback would already answer stop to
    // "Finished" itself.
    const CompileResult result = CompileBook(Job(), [&](const QString& stage, int) {
        EXPECT_FALSE(cancelled) << "called after Finished: " << stage.toStdString();
        // Taken before the flag changes, so "Finished" is still answered with go on and only a
        // later call would hear stop. The check above fails if there is such a call.
        const bool answer = !cancelled;
        cancelled = cancelled || stage == u"Finished";  // the user cancels just after
        return answer;
    });
    EXPECT_EQ(result.Outcome, CompileOutcome::Written);
    EXPECT_EQ(BookReader(OutputPath(), Key).ReadPackedFile("a.htm"), "a");
}

TEST_F(CompileBookTest, SplashPictureIsConvertedOnlyWhenNamedJpeg)
{
    AddSource("a.htm", "a");
    const QByteArray jpeg = GreyJpeg();
    // The expected bitmap comes from the program's own converter, so this test covers when a
    // picture is converted, not how well.
    const QByteArray bitmap = JpegToBitmap(jpeg);
    // A splash file's name, its content, and the bytes the book must give back.
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray stored;
    };
    // The name alone decides: "splash.gif" holds a real JPEG and is stored as it is, while the
    // endings .JPG, .Jpeg and .jpg all lead to a conversion.
    const Case cases[] = {
        {"splash.JPG", jpeg, bitmap}, {"splash.Jpeg", jpeg, bitmap},
        {"splash.jpg", jpeg, bitmap}, {"splash.bmp", "BM not really a bitmap", "BM not really a bitmap"},
        {"splash.gif", jpeg, jpeg},  // taken byte for byte, whatever it holds
    };
    for (const Case& c : cases) {
        // Beside the source folder, so the picture is not packed as a page as well.
        const QString path = m_dir.filePath(QStringLiteral("pictures/") + c.name);
        WriteFile(path, c.bytes);
        CompileJob job = Job();
        job.Settings.ViewerOption.SetNoSplash(false);
        job.Settings.ViewerOption.SetSplashFile(path);
        ASSERT_EQ(Compile(std::move(job)).Outcome, CompileOutcome::Written) << c.name;
        BookReader book(OutputPath(), Key);
        EXPECT_EQ(book.ReadSplash(), c.stored) << c.name;
        // The splash comes last of the book's entries, before the program's hash and the digest of them all.
        EXPECT_EQ(EntryNames(book).mid(EntryNames(book).size() - 3),
                  QStringList({EntrySplash, EntryProgramDigest, EntryBookDigest}))
            << c.name;
    }
}

// Because of its name the file has to be converted, and that fails. Neither a book nor a temporary
// file may be left, only the picture that the test wrote.
TEST_F(CompileBookTest, SplashThatIsNoJpegFailsAndWritesNothing)
{
    AddSource("a.htm", "a");
    const QString path = m_dir.filePath("splash.jpg");
    WriteFile(path, "not a picture");
    CompileJob job = Job();
    job.Settings.ViewerOption.SetNoSplash(false);
    job.Settings.ViewerOption.SetSplashFile(path);
    EXPECT_EQ(Compile(std::move(job)).Outcome, CompileOutcome::Failed);
    EXPECT_EQ(OtherFiles(), QStringList{"splash.jpg"});
}

TEST_F(CompileBookTest, IconIsReplacedOnlyWhenChosenAndEnabled)
{
    AddSource("a.htm", "a");
    // Has the length and the first four bytes of the viewer's icon image but another filling, so
    // the two can be told apart.
    const QByteArray iconImage = IconHeaderWord + QByteArray(TIconChange::IconImageSize - 4, 'n');
    const QString iconPath = m_dir.filePath("book.ico");
    // The 22 bytes in front of the image must not reach the book; only the image after them
    // replaces the viewer's.
    WriteFile(iconPath, QByteArray(22, '\x01') + iconImage);
    QByteArray withIcon = FakeViewer();
    // The image is at the end of the viewer and is swapped for one of equal length, so the program
    // keeps its size.
    withIcon.replace(withIcon.size() - iconImage.size(), iconImage.size(), iconImage);
    struct Case {
        bool noIcon;
        QString iconFile;
        QByteArray viewer;
    };
    // Switched on without a file, a file but switched off, and both together; only the last
    // changes the viewer.
    const Case cases[] = {{false, {}, FakeViewer()}, {true, iconPath, FakeViewer()}, {false, iconPath, withIcon}};
    for (const Case& c : cases) {
        CompileJob job = Job();
        job.Settings.ViewerOption.SetNoIcon(c.noIcon);
        job.Settings.ViewerOption.SetIconFile(c.iconFile);
        ASSERT_EQ(Compile(std::move(job)).Outcome, CompileOutcome::Written);
        // Only the front of the book is compared, since the container follows the viewer.
        EXPECT_EQ(ReadFile(OutputPath()).left(c.viewer.size()), c.viewer)
            << c.noIcon << " " << c.iconFile.toStdString();
    }
}

// The message has to name the viewer file, and neither the old book nor the folder may be touched.
TEST_F(CompileBookTest, MissingViewerFailsAndLeavesTheOldBook)
{
    AddSource("a.htm", "a");
    WriteFile(OutputPath(), "old book");
    CompileJob job = Job();
    job.ViewerImagePath = m_dir.filePath("no-viewer.dll");
    const CompileResult result = Compile(std::move(job));
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    EXPECT_TRUE(result.Error.contains(m_dir.filePath("no-viewer.dll"))) << result.Error.toStdString();
    EXPECT_EQ(ReadFile(OutputPath()), "old book");
    EXPECT_EQ(OtherFiles(), QStringList{"book.exe"});
}

TEST_F(CompileBookTest, FileOutsideTheSourceFolderKeepsItsWholePath)
{
    AddSource("a.htm", "a");
    const QString outside = m_dir.filePath("Other/Page.HTM");
    WriteFile(outside, "outside");
    CompileJob job = Job();
    // Added by hand, since the scan covers the source folder only.
    job.IncludeList << outside;
    ASSERT_EQ(Compile(std::move(job)).Outcome, CompileOutcome::Written);
    // There is no source folder in front to cut off, so the entry name is the full path in lower
    // case with backslashes: /tmp/x/Other/Page.HTM becomes \tmp\x\other\page.htm.
    const QString name = outside.toLower().replace('/', '\\');
    BookReader book(OutputPath(), Key);
    EXPECT_TRUE(EntryNames(book).contains(name));
    EXPECT_EQ(book.ReadPackedFile(name), "outside");
}

// Entry names are in lower case, so both files would get the name a.htm. The error has to name the
// two files as they are on disk.
TEST_F(CompileBookTest, NamesDifferingOnlyInCaseAreRefusedBeforePacking)
{
    const QString upper = AddSource("A.htm", "upper");
    const QString lower = AddSource("a.htm", "lower");
    WriteFile(OutputPath(), "old book");
    const CompileResult result = Compile(Job());
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    EXPECT_TRUE(result.Error.contains(upper) && result.Error.contains(lower)) << result.Error.toStdString();
    // Only packed files are reported with one step, so the absence of such a call shows that the
    // clash is found beforehand.
    for (const auto& call : m_calls)
        EXPECT_NE(call.second, 1) << "a file was packed: " << call.first.toStdString();
    EXPECT_EQ(ReadFile(OutputPath()), "old book");
}

TEST_F(CompileBookTest, EntryNamesHoldAtMost255Bytes)
{
    const QString folder = QString(100, 'd') + '/';
    // 100 letters, the separator and 154 letters make exactly 255, the longest name allowed.
    const QString longest = AddSource(folder + QString(154, 'f'), "fits");
    ASSERT_EQ(Compile(Job()).Outcome, CompileOutcome::Written);
    const QString name = EntryNameOf(longest, SourcePath());
    ASSERT_EQ(name.size(), 255);
    EXPECT_EQ(BookReader(OutputPath(), Key).ReadPackedFile(name), "fits");

    // One letter more gives 256, and the compile has to fail with the file and the limit in its
    // message.
    const QString tooLong = AddSource(folder + QString(155, 'g'), "too long");
    const CompileResult result = Compile(Job());
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    EXPECT_TRUE(result.Error.contains(tooLong) && result.Error.contains("255")) << result.Error.toStdString();
}

TEST_F(CompileBookTest, BookInsideTheSourceFolderIsNotPackedIntoItself)
{
    AddSource("a.htm", "a");
    CompileJob job = Job();
    // The default output lies in the source folder itself, which is what lets the next scan find
    // the book.
    job.Settings.SourceInfo.SetOutputFile(DefaultOutputFile(SourcePath()));
    ASSERT_EQ(Compile(job).Outcome, CompileOutcome::Written);

    job = Job();  // scanned again: the book is now listed
    ASSERT_TRUE(job.IncludeList.contains(SourcePath() + "eBook"));
    // A new job has the usual output again, so the inside path has to be set a second time.
    job.Settings.SourceInfo.SetOutputFile(DefaultOutputFile(SourcePath()));
    ASSERT_EQ(Compile(job).Outcome, CompileOutcome::Written);
    BookReader book(SourcePath() + "eBook", Key);
    // The earlier book was in the include list, yet a.htm is the only file packed.
    EXPECT_EQ(EntryNames(book), SettingsEntries + QStringList({"a.htm"}) + SmallSearchIndex
                                    + QStringList({EntryProgramDigest, EntryBookDigest}));
}

// A page may share its name with a settings entry. Both are kept, and each way of reading must
// find its own.
TEST_F(CompileBookTest, PagesNamedLikeSettingsEntriesStayPages)
{
    AddSource("global", "a page called global");
    AddSource("splash", "a page called splash");
    AddSource("sourceinfo", "a page called sourceinfo");
    const QString picture = m_dir.filePath("picture.bmp");
    WriteFile(picture, "BM the splash picture");
    CompileJob job = Job();
    // Naming the start page leaves the compile nothing to fill in, so the stored record can be
    // compared with the job's byte for byte.
    job.Settings.SourceInfo.SetStartFile("global");
    job.Settings.ViewerOption.SetNoSplash(false);
    job.Settings.ViewerOption.SetSplashFile(picture);
    // Copied first, because the job is moved into the compile.
    const TeBookSet2 settings = job.Settings;
    ASSERT_EQ(Compile(std::move(job)).Outcome, CompileOutcome::Written);

    BookReader book(OutputPath(), Key);
    EXPECT_EQ(book.ReadPackedFile("global"), "a page called global");
    EXPECT_EQ(book.ReadPackedFile("splash"), "a page called splash");
    EXPECT_EQ(book.ReadPackedFile("sourceinfo"), "a page called sourceinfo");
    EXPECT_EQ(book.ReadSplash(), "BM the splash picture");
    const TeBookSet2 loaded = book.Settings();
    EXPECT_EQ(loaded.SourceInfo.Bytes(), settings.SourceInfo.Bytes());
    EXPECT_EQ(loaded.ViewerOption.Bytes(), settings.ViewerOption.Bytes());
    QFile file(OutputPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    FileHost host(file);
    TResFileAccess access(host);
    // The page called "global" is in the book too; the filter makes this read find the settings
    // entry and not the page.
    EXPECT_EQ(access.ReadEntry(EntryGlobal, nullptr, EntryFilter::WithoutExtraData), settings.Global.Bytes());
}

// A listed file that is gone is left out and reported, while one that is there but cannot be read
// ends the compile. Both rules must hold with one thread and with several.
TEST_F(CompileBookTest, VanishedFileIsSkippedUnreadableOneEndsTheCompile)
{
    for (const int threads : {1, 4}) {
        // The round before left a folder named c.htm, which would stop AddSource from writing the
        // file of that name.
        QDir(SourcePath()).removeRecursively();
        AddSource("a.htm", "a");
        const QString gone = AddSource("b.htm", "b");
        const QString unreadable = AddSource("c.htm", "c");
        AddSource("d.htm", "d");
        CompileJob job = Job();
        job.Threads = threads;
        // Removed after the scan, so the job still lists it.
        QFile::remove(gone);
        const CompileResult written = Compile(job);
        ASSERT_EQ(written.Outcome, CompileOutcome::Written) << threads;
        // The report gives the full path and the reason, and the compile still counts as written.
        EXPECT_EQ(written.LeftOut, QStringList{gone + ": " + GoneReason()});
        EXPECT_TRUE(written.Warnings.isEmpty());
        EXPECT_EQ(EntryNames(BookReader(OutputPath(), Key)), SettingsEntries + QStringList({"a.htm", "c.htm", "d.htm"})
                                                                 + SmallSearchIndex
                                                                 + QStringList({EntryProgramDigest, EntryBookDigest}));
        // A skipped file gets no progress call.
        EXPECT_FALSE(m_calls.contains(Calls::value_type("b.htm", 1)));

        // A folder where a file is listed exists but cannot be read as one.
        QFile::remove(unreadable);
        QDir().mkpath(unreadable);
        WriteFile(OutputPath(), "old book");
        // The same job again: b.htm is still missing, but the folder at c.htm is what makes it
        // fail.
        const CompileResult result = Compile(job);
        EXPECT_EQ(result.Outcome, CompileOutcome::Failed) << threads;
        EXPECT_TRUE(result.Error.contains(unreadable)) << result.Error.toStdString();
        EXPECT_EQ(ReadFile(OutputPath()), "old book");
        EXPECT_EQ(OtherFiles(), QStringList{"book.exe"});
    }
}

// Opening a FIFO to read normally blocks until some process opens it for writing, and here none
// does.
TEST_F(CompileBookTest, FifoInTheSourceFolderEndsTheCompileWithoutWaiting)
{
    AddSource("a.htm", "a");
    const QString fifo = SourcePath() + "pipe";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CompileJob job = Job();
    job.IncludeList << fifo;  // as a tree saved before pipes went unmarked lists it
    // Runs on another thread so that the test can give up waiting.
    std::future<CompileResult> compile = std::async(std::launch::async, [&] { return Compile(job); });
    // A hung compile must be released before the test returns, because the future from std::async
    // waits for its thread when it is destroyed. Opening the FIFO for writing and closing it again
    // lets the blocked reader go on.
    if (compile.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
        // Free the reader the compile is stuck in, so the test can end.
        ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
        FAIL() << "the compile waits for a writer to the FIFO";
    }
    const CompileResult result = compile.get();
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    EXPECT_TRUE(result.Error.contains(fifo)) << result.Error.toStdString();
}

TEST_F(CompileBookTest, FileTooLargeForABookIsRefusedUnread)
{
    AddSource("a.htm", "a");
    QFile huge(AddSource("huge.bin", {}));
    // 2147483648 bytes, one more than the limit in the expected message.
    ASSERT_TRUE(huge.resize(qint64(1) << 31));  // sparse: costs no disk
    const CompileResult result = Compile(Job());
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    EXPECT_TRUE(result.Error.contains(huge.fileName()) && result.Error.contains("2147483647"))
        << result.Error.toStdString();
}

// Compressed files are stored rather than deflated again; a file that only
// starts like a picture must still be compressed.
TEST_F(CompileBookTest, OnlyFilesThatGainNothingAreStored)
{
    // 40000 lines of 24 bytes make 960000 bytes that compress to very little.
    const QByteArray text = QByteArray("<p>words upon words</p>\n").repeated(40000);
    // The first 20000 bytes of "headed" are noise, so a choice made from the start of the file
    // alone would store the whole 980000 bytes uncompressed.
    const QByteArray headed = RandomBytes(20000, 3) + text, picture = RandomBytes(300000, 4);
    AddSource("headed.bin", headed);
    AddSource("picture.jpg", picture);
    ASSERT_EQ(Compile(Job()).Outcome, CompileOutcome::Written);
    BookReader book(OutputPath(), Key);
    QHash<QString, qint32> stored;
    for (const TResEntry& entry : book.Entries())
        stored.insert(entry.Name, entry.Size);
    // The noise keeps its 20000 bytes, which leaves less than 10000 for the text, so it must have
    // been compressed.
    EXPECT_LT(stored["headed.bin"], 30000);
    // Noise cannot shrink; the 100 bytes allow for what the format adds around stored data.
    EXPECT_LT(stored["picture.jpg"], picture.size() + 100);
    EXPECT_EQ(book.ReadPackedFile("headed.bin"), headed);
    EXPECT_EQ(book.ReadPackedFile("picture.jpg"), picture);
}

TEST_F(CompileBookTest, ParallelCompileGivesTheBytesOfOneThread)
{
    // Text and noise take turns over three folders. Sizes grow with i, from an empty file at 0 to
    // 190000 bytes at 38, so that several threads finish in another order than they began.
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("dir%1/file%2.%3").arg(i % 3).arg(i).arg(i % 2 ? "htm" : "bin");
        AddSource(name, i % 2 ? QByteArray("<p>page ").repeated(i * 300) : RandomBytes(i * 5000, quint32(i)));
    }
    // Larger than the read-ahead budget: it must be packed alone, in its turn.
    QFile big(AddSource("dir1/big.bin", {}));
    // 50 MiB of zeros without content on disk; it shrinks to little in the book but is large to
    // read.
    ASSERT_TRUE(big.resize(50 * 1024 * 1024));
    CompileJob job = Job();
    job.Settings.SourceInfo.SetStartFile("dir0/file1.htm");

    QByteArray books[2];
    for (const int threads : {1, 4}) {
        // Nothing but the number of threads differs between the two compiles.
        job.Threads = threads;
        ASSERT_EQ(Compile(job).Outcome, CompileOutcome::Written);
        // The comparison gives index 0 for one thread and 1 for four.
        books[threads == 4] = ReadFile(OutputPath());
    }
    // Two books that are equal only because both are nearly empty would prove nothing.
    EXPECT_GT(books[0].size(), 1000000);
    // Compared inside EXPECT_TRUE, so a failure does not print two whole books.
    EXPECT_TRUE(books[0] == books[1]);
    EXPECT_EQ(BookReader(OutputPath(), Key).ReadPackedFile("dir1\\big.bin"), QByteArray(50 * 1024 * 1024, '\0'));
}

namespace {

// A host that pretends to start with `prefix` zero bytes, so a container
// can be pushed to the 2 GiB limit without the memory.
class NearlyFullHost final : public HostStream {
public:
    // No memory is taken for the prefix; it is only added to the offsets.
    explicit NearlyFullHost(qint64 prefix) : m_prefix(prefix) {}

    qint64 Size() const override { return m_prefix + m_tail.Size(); }
    QByteArray Read(qint64 offset, qint64 length) override
    {
        // No caller should need these bytes, and a read that does has to fail loudly rather than
        // return made-up zeros.
        if (offset < m_prefix)
            throw Error("read inside the pretended prefix");
        return m_tail.Read(offset - m_prefix, length);
    }
    void Append(QByteArrayView bytes) override { m_tail.Append(bytes); }
    // The length counts from the pretended start, so it must not be less than the prefix.
    void Truncate(qint64 length) override { m_tail.Truncate(length - m_prefix); }

private:
    qint64 m_prefix;
    // Holds what was really appended; its offset 0 is the host's offset m_prefix.
    MemoryHost m_tail;
};

}  // namespace

TEST(MakeBook, PackingStopsWithAnErrorAtTheTwoGiBLimit)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small.htm"), large = dir.filePath("large.bin");
    WriteFile(small, "small page");
    // 64 KiB of noise does not compress, so it cannot fit in the 32 KiB left free below, while the
    // small page does.
    WriteFile(large, RandomBytes(64 * 1024, 7));
    const qint64 limit = 0x7fffffff;
    for (const int threads : {1, 4}) {
        NearlyFullHost host(limit - 32 * 1024);
        // The settings go in first and use part of the space that is left.
        WriteProjectImage(host, NewProjectSettings());
        TMakeBook maker;
        maker.BookKey = Key;
        maker.Threads = threads;
        int packed = 0;
        // The count is above zero after the increment, so the answer is go on every time.
        const ProgressProc count = [&](const QString&, int) { return ++packed > 0; };
        // Shows that the host takes a file while there is room, so the failure below comes from
        // the size alone.
        EXPECT_TRUE(maker.PackFiles(host, dir.path(), count, {}, {small}));
        EXPECT_LE(host.Size(), limit);
        try {
            maker.PackFiles(host, dir.path(), count, {}, {small, large});
            ADD_FAILURE() << "a book past 2 GiB was made";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QString::number(limit))) << error.message().toStdString();
        }
        // The large file is never reported as packed, with one thread or with four.
        EXPECT_EQ(packed, 2);  // the small file, once per packing
    }
}

TEST_F(CompileBookTest, FullDiskFailsClearlyAndLeavesTheOldBook)
{
    AddSource("index.htm", "<title>x</title>");
    // Noise again, so that the book needs clearly more than the 100000 bytes the disk will take.
    AddSource("big.bin", RandomBytes(300000, 7));
    WriteFile(OutputPath(), "old book");
    CompileResult result;
    {
        // The inner block ends the simulated full disk before the results are looked at; the
        // result is declared outside for that reason.
        DiskFullAfter full(100000);
        result = Compile(Job());
    }
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    EXPECT_TRUE(result.Error.contains("Cannot write")) << result.Error.toStdString();
    EXPECT_EQ(ReadFile(OutputPath()), "old book");
    // The partly written file has to be removed even though the disk was full.
    EXPECT_EQ(OtherFiles(), QStringList{"book.exe"});
}

TEST_F(CompileBookTest, OutputFolderRemovedDuringTheCompileFailsClearly)
{
    AddSource("index.htm", "<title>x</title>");
    CompileJob job = Job();
    // A folder apart from the sources, so that removing it takes away the output's place and
    // nothing else.
    const QString outputFolder = m_dir.filePath("out");
    QDir().mkpath(outputFolder);
    job.Settings.SourceInfo.SetOutputFile(outputFolder + "/book.exe");
    const CompileResult result = CompileBook(std::move(job), [&](const QString& stage, int) {
        // The page's progress call comes after the start and before the end of the writing, which
        // puts the removal in the middle of the compile.
        if (stage == u"index.htm")
            QDir(outputFolder).removeRecursively();
        return true;
    });
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    EXPECT_TRUE(result.Error.contains(outputFolder)) << result.Error.toStdString();
    // The compile must not create the folder again to get its book written.
    EXPECT_FALSE(QFileInfo::exists(outputFolder));
}

TEST_F(CompileBookTest, OutputThatIsAnInputIsRefused)
{
    const QString page = AddSource("index.htm", "the page");
    const QString project = m_dir.filePath("book.ebp");
    WriteFile(project, "the project");
    // Through this link the page has a second path with different text, so comparing paths as
    // strings would miss that they are one file.
    ASSERT_TRUE(QFile::link(SourcePath(), m_dir.filePath("linked")));
    const QString linkedPage = m_dir.filePath("linked/index.htm");
    // The output named, and the file it must leave alone.
    const std::pair<QString, QString> cases[] = {
        {page, page},
        {linkedPage, page},
        {project, project},
        {m_dir.filePath("linked/../book.ebp"), project},
    };
    // The last case goes through the link to "src" and back up to the folder that holds the
    // project file.
    for (const auto& [output, input] : cases) {
        CompileJob job = Job();
        // The project file is in no source list; the compile knows of it only through this field.
        job.ProjectFile = project;
        job.Settings.SourceInfo.SetOutputFile(output);
        const QByteArray before = ReadFile(input);
        const CompileResult result = Compile(std::move(job));
        EXPECT_EQ(result.Outcome, CompileOutcome::Failed) << output.toStdString();
        // The message uses the path as the author gave it, not the resolved one.
        EXPECT_TRUE(result.Error.contains(output)) << result.Error.toStdString();
        // The input has to be unchanged after the failure.
        EXPECT_EQ(ReadFile(input), before) << output.toStdString();
    }
}

TEST_F(CompileBookTest, EarlierBookReachedThroughALinkIsNotPackedIntoItself)
{
    AddSource("a.htm", "a");
    ASSERT_TRUE(QFile::link(SourcePath(), m_dir.filePath("linked")));
    CompileJob job = Job();
    job.Settings.SourceInfo.SetOutputFile(SourcePath() + "eBook.exe");
    ASSERT_EQ(Compile(job).Outcome, CompileOutcome::Written);

    job = Job();
    // The sources are now named through the link while the output keeps its direct path, so the
    // listed book and the output are one file under two names.
    job.Settings.SourceInfo.SetSourceFolder(m_dir.filePath("linked/"));
    job.IncludeList = QStringList{m_dir.filePath("linked/a.htm"), m_dir.filePath("linked/eBook.exe")};
    job.Settings.SourceInfo.SetOutputFile(SourcePath() + "eBook.exe");
    ASSERT_EQ(Compile(job).Outcome, CompileOutcome::Written);
    // No search index is expected: the search list still has the paths of the direct folder, and
    // none of them is in the new include list.
    EXPECT_EQ(EntryNames(BookReader(SourcePath() + "eBook.exe", Key)),
              SettingsEntries + QStringList({"a.htm", EntryProgramDigest, EntryBookDigest}));
}

TEST_F(CompileBookTest, ReadOnlyBookIsNotReplaced)
{
    AddSource("a.htm", "a");
    WriteFile(OutputPath(), "old book");
    // The folder stays writable, and there a rename could replace the file in spite of its
    // permissions, so the compile has to look at them itself.
    ASSERT_TRUE(
        QFile::setPermissions(OutputPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const CompileResult result = Compile(Job());
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    EXPECT_TRUE(result.Error.contains("read-only") && result.Error.contains(OutputPath()))
        << result.Error.toStdString();
    EXPECT_EQ(ReadFile(OutputPath()), "old book");
    EXPECT_EQ(OtherFiles(), QStringList{"book.exe"});
}

TEST_F(CompileBookTest, NameThatIsNotUtf8IsRefusedByName)
{
    AddSource("a.htm", "a");
    // Put together as bytes, because the E9 before the dot is not valid UTF-8 and a QString could
    // not carry it to the disk unchanged.
    const QByteArray raw = QFile::encodeName(SourcePath()) + "caf\xe9.htm";
    // Opened with the system call, which takes the bytes as they are.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    WriteFile(OutputPath(), "old book");
    const CompileResult result = Compile(Job());
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    // Decoded the way Qt decodes file names, so the expected text has the same replacement for the
    // bad byte.
    EXPECT_TRUE(result.Error.contains(QFile::decodeName(raw)) && result.Error.contains("UTF-8"))
        << result.Error.toStdString();
    EXPECT_EQ(ReadFile(OutputPath()), "old book");
}

TEST_F(CompileBookTest, WarningsNameWhatTheAuthorMustHearOf)
{
    AddSource("a.htm", "a");
    const QString outside = m_dir.filePath("elsewhere.css");
    WriteFile(outside, "outside");
    // The link lies inside the source folder and its target outside. The file is packed all the
    // same, and a warning tells of it.
    ASSERT_TRUE(QFile::link(outside, SourcePath() + "style.css"));
    CompileJob job = Job();
    job.Settings.SourceInfo.SetCompressLevel(7);
    const CompileResult result = Compile(std::move(job));
    ASSERT_EQ(result.Outcome, CompileOutcome::Written) << result.Error.toStdString();
    // The exact list, so a further warning would fail the test too.
    EXPECT_EQ(result.Warnings, (QStringList{SourcePath() + "style.css lies outside the source folder",
                                            "The compression level 7 is unknown; the default level was used"}));
    EXPECT_EQ(BookReader(OutputPath(), Key).ReadPackedFile("style.css"), "outside");
}

// Uses the real log file of the program, so it looks only at what is added and puts the file back
// at the end.
TEST_F(CompileBookTest, DebugLogTellsOnlyTheStagesReached)
{
    AddSource("a.htm", "a");
    AddSource("b.htm", "b");
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are declared before it and outlive it.
    int argc = 2;
    char program[] = "core_tests";
    char debugSwitch[] = "/debug";
    char* argv[] = {program, debugSwitch, nullptr};
    const QCoreApplication app(argc, argv);
    QFile log(LogFileName());
    // The length beforehand tells where the new lines begin and what to cut the log back to.
    const bool existed = log.exists();
    const qint64 before = log.size();
    // Reads the log from a given position and drops the first 24 characters of each line, leaving
    // the message. It closes the file each time so that it can be opened again.
    const auto linesSince = [&](qint64 start) {
        QStringList lines;
        if (log.open(QIODevice::ReadOnly) && log.seek(start)) {
            for (const QString& line : QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts))
                lines << line.mid(24);
        }
        log.close();
        return lines;
    };

    CompileJob noFolder = Job();
    noFolder.Settings.SourceInfo.SetSourceFolder("");
    Compile(std::move(noFolder));
    // With no source folder, no stage is reached and only the closing line is logged.
    EXPECT_EQ(linesSince(before), QStringList{"Compile : Cleaned"});

    const qint64 afterFirst = log.size();
    // A stop at the only early page still leads to the call "Write File complete", but the log
    // must not claim that stage.
    Compile(Job(), "a.htm");
    const QStringList cancelled = linesSince(afterFirst);
    EXPECT_FALSE(cancelled.contains("Compile :Write File complete")) << cancelled.join(" | ").toStdString();
    // value() gives an empty string for an empty list, where an index of -1 would be out of range.
    EXPECT_EQ(cancelled.value(cancelled.size() - 1), "Compile : Cleaned");
    // A log that was there before gets its old length back, and one that this test created is
    // removed.
    if (existed)
        log.resize(before);
    else
        log.remove();
}

TEST_F(CompileBookTest, NamesAlikeOnlyThroughABackslashAreNotCalledACaseClash)
{
    const QString slash = AddSource("back/slash.html", "folder");
    // On Linux a backslash is an ordinary character in a file name, so this is one file in the
    // source folder. Its entry name equals that of slash.html in the folder "back", because
    // separators become backslashes.
    const QString backslash = AddSource("back\\slash.html", "file");
    const CompileResult result = Compile(Job());
    EXPECT_EQ(result.Outcome, CompileOutcome::Failed);
    // The clash has to be reported with both files, but without blaming letter case, which is the
    // same in both names.
    EXPECT_TRUE(result.Error.contains(slash) && result.Error.contains(backslash)
                && !result.Error.contains("letter case"))
        << result.Error.toStdString();
}
