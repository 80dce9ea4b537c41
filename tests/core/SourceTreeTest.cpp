// Scanning a source folder into the file tree, the automatic start page and
// the include and search lists.
#include "compile/SourceTree.h"
#include "tree/TreeModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pw;
namespace Col = pw::SourceColumn;

namespace {

// A source folder made of the given files ("sub/x.htm" makes the folder too;
// a name ending in "/" is an empty folder).
class SourceFolder {
public:
    // The files are made before any scan. Without names the folder exists but stays empty, as the
    // "nothing to choose" case below needs.
    explicit SourceFolder(const QStringList& names = {})
    {
        for (const QString& name : names)
            Add(name);
    }

    // Can also be called after construction, so a test can put a file into a folder that has
    // already been scanned, as the refresh test does.
    void Add(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        if (name.endsWith('/')) {
            QDir().mkpath(path);
            return;
        }
        // QFile::open makes no folders, so the parents of a name like "y/z/deep.gif" must exist
        // first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The name doubles as the content, because the tests here look at names and marks and not
        // at the bytes. The file is closed, and so written out, when Add returns.
        file.write(name.toUtf8());
    }

    // The closing slash matters to FlatPaths: cutting off this many characters leaves
    // "x/inner.html" without a leading slash.
    QString Path() const { return m_dir.path() + '/'; }
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    // Each call reads the disk anew. The caller owns the tree and must keep it as long as it uses
    // nodes from it.
    std::unique_ptr<TreeModel> Scan() const
    {
        std::unique_ptr<TreeModel> tree = NewSourceTree();
        LoadSourceFolder(*tree, Path());
        return tree;
    }

private:
    // Deletes the folder with its contents at the end of the test, which is why tests that lock a
    // subfolder unlock it again.
    QTemporaryDir m_dir;
};

// Names of a node's children in shown order.
QStringList ChildNames(const TreeModel& tree, const TreeNode* parent)
{
    QStringList names;
    for (int row = 0; row < tree.ChildCount(parent); ++row)
        names << tree.Child(parent, row)->Cell(Col::Source).Text();
    return names;
}

// Every node in flat order, as its path below the source folder.
QStringList FlatPaths(const TreeModel& tree, const QString& folder)
{
    QStringList paths;
    // The root's path has nothing beyond `folder`, so it gives an empty text; that is the "" at
    // the head of the expected lists.
    for (const TreeNode* node : tree.Nodes())
        paths << node->Cell(Col::RealPath).Text().mid(folder.size());
    return paths;
}

// Compares the bare name and not the path, so look up only names that occur once in the fixture.
// Null when nothing matches, which the refresh test uses to show that a node is gone.
TreeNode* NodeNamed(const TreeModel& tree, const QString& name)
{
    return tree.FindNode([&](const TreeNode& node) { return node.Cell(Col::Source).Text() == name; });
}

}  // namespace

TEST(SourceTree, ScanListsFoldersFirstInFileOrderAndKeepsCreationOrderFlat)
{
    // The files are made in an order that differs from both expected lists, so a scan that passed
    // on the order of creation would fail.
    const SourceFolder folder(
        {"b.htm", "A.txt", "c.png", "m/", "x/inner.html", "y/z/deep.gif", "p10.htm", "p2.htm", "v10/", "v2/"});
    const std::unique_ptr<TreeModel> tree = folder.Scan();
    const TreeNode* root = tree->NodeAt(0);

    EXPECT_EQ(root->Cell(Col::Source).Text(), "eBook");
    EXPECT_TRUE(root->Cell(Col::IsDir).IsTrue());
    EXPECT_EQ(tree->ChildCount(nullptr), 1);
    // Met in natural order of the names ("2" before "10"); folders shown first in that order.
    EXPECT_EQ(ChildNames(*tree, root),
              (QStringList{"m", "v2", "v10", "x", "y", "A.txt", "b.htm", "c.png", "p2.htm", "p10.htm"}));
    // In flat order the folders stand among the files by name: m comes between c.png and p2.htm,
    // though it is shown first above. A folder's contents follow it directly, as in y, y/z,
    // y/z/deep.gif.
    EXPECT_EQ(FlatPaths(*tree, folder.Path()),
              (QStringList{"", "A.txt", "b.htm", "c.png", "m", "p2.htm", "p10.htm", "v2", "v10", "x", "x/inner.html",
                           "y", "y/z", "y/z/deep.gif"}));
    // Only direct children are listed, so deep.gif does not appear beside z.
    EXPECT_EQ(ChildNames(*tree, NodeNamed(*tree, "y")), QStringList{"z"});
}

TEST(SourceTree, ScanSetsTheMarksOfFilesAndFolders)
{
    const SourceFolder folder({"page.HTM", "notes.txt", "logo.png", "pages.html/"});
    const std::unique_ptr<TreeModel> tree = folder.Scan();
    // A cell written {} is a default one, while true and false become boolean cells: the picture
    // expects a default search cell but a False start mark.
    struct Expected {
        const char* name;
        TreeCell start, search, include, isDir;
    };
    // page.HTM gets its search mark in spite of the capitals, whereas the choice of the start page
    // minds letter case. The folder pages.html is named like a page, so its marks must come from
    // what it is on disk.
    const Expected cases[] = {
        {"page.HTM", false, true, true, false},
        {"notes.txt", false, true, true, false},
        {"logo.png", false, {}, true, false},
        {"pages.html", {}, true, {}, true},  // a folder's search mark has no effect
    };
    for (const Expected& e : cases) {
        const TreeNode* node = NodeNamed(*tree, e.name);
        // Stops the test here, since the lines below would dereference a null node.
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ(node->Cell(Col::StartPage), e.start) << e.name;
        EXPECT_EQ(node->Cell(Col::Search), e.search) << e.name;
        EXPECT_EQ(node->Cell(Col::Include), e.include) << e.name;
        EXPECT_EQ(node->Cell(Col::IsDir), e.isDir) << e.name;
        EXPECT_EQ(node->Cell(Col::RealPath).Text(), folder.PathOf(e.name)) << e.name;
    }
}

TEST(SourceTree, FolderLinksEnterEachRealFolderOnce)
{
    SourceFolder folder({"sub/page.htm", "z/pic.png"});
    // A scan that followed this link blindly would run on without end through sub/up/sub/up.
    ASSERT_TRUE(QFile::link(folder.Path(), folder.PathOf("sub/up")));  // back to the source folder
    ASSERT_TRUE(QFile::link(folder.PathOf("z"), folder.PathOf("a_link")));  // met before z itself
    const std::unique_ptr<TreeModel> tree = folder.Scan();

    // z is entered through a_link, which comes first in order, so pic.png hangs below the link and
    // z itself stays empty. The link up leads to the root, which has been entered already, so it
    // is listed as a folder without children.
    EXPECT_EQ(FlatPaths(*tree, folder.Path()),
              (QStringList{"", "a_link", "a_link/pic.png", "sub", "sub/page.htm", "sub/up", "z"}));
    EXPECT_TRUE(NodeNamed(*tree, "up")->Cell(Col::IsDir).IsTrue());
    EXPECT_FALSE(NodeNamed(*tree, "up")->HasChildren());
    EXPECT_FALSE(NodeNamed(*tree, "z")->HasChildren());
}

// Runs `check` where file permissions apply: as root, in a child process
// that has given up root. Answers whether the check passed.
bool PassesWithoutRoot(const std::function<bool()>& check)
{
    // Permission bits do not hold root back: it could read a locked folder, and the check would
    // prove nothing.
    if (geteuid() != 0)
        return check();
    // The child works on a copy of the parent's memory, so `check` can use the test's folder and
    // tree through its captures, but what it changes there is lost. Only the exit status comes
    // back.
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first, because setgid is no longer allowed once setuid has given
        // up root. If either call fails, the check does not run and the child reports failure.
        const bool passed = setgid(65534) == 0 && setuid(65534) == 0 && check();
        // Ends the child without destructors. If it returned instead, it would go on running the
        // tests a second time, and its copy of the temporary folder object could delete files the
        // parent still needs.
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    // A child killed by a signal, say by a crash inside the check, counts as failed.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SourceTree, UnreadableFolderStaysAnEmptyNode)
{
    SourceFolder folder({"locked/secret.htm", "open/page.htm"});
    // The user that checks must reach the source folder, not the locked one.
    QFile::setPermissions(folder.Path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // The empty set takes access from the owner too. It has to come after the files are made,
    // since secret.htm could not be created in a locked folder.
    QFile::setPermissions(folder.PathOf("locked"), {});
    // The scan belongs inside the check, as it is the scan that must meet the locked folder
    // without root's rights. The outcome leaves as a bool because a gtest failure recorded in the
    // child would not count in the parent.
    const bool passed = PassesWithoutRoot([&] {
        const std::unique_ptr<TreeModel> tree = folder.Scan();
        const TreeNode* locked = NodeNamed(*tree, "locked");
        // `locked` is dereferenced only after the path list has matched, which shows that the node
        // exists.
        return FlatPaths(*tree, folder.Path()) == QStringList{"", "locked", "open", "open/page.htm"}
               && locked->Cell(Col::IsDir).IsTrue() && !locked->HasChildren();
    });
    // Unlocked before the result is tested, so that the temporary folder can be removed whatever
    // the outcome.
    QFile::setPermissions(folder.PathOf("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(passed);
}

TEST(SourceTree, MissingFolderGivesTheRootAlone)
{
    std::unique_ptr<TreeModel> tree = NewSourceTree();
    // A folder that is not there is no error for the scan. The root has no file below it, so
    // ChooseStartPage finds nothing to mark and the start page is an empty text.
    LoadSourceFolder(*tree, QDir::tempPath() + "/no-such-folder-for-pagewright/");
    EXPECT_EQ(tree->NodeCount(), 1);
    ChooseStartPage(*tree);
    EXPECT_EQ(GetStartPage(*tree, QDir::tempPath()), "");
}

TEST(SourceTree, ChooseStartPagePrefersIndexThenPageThenAnyFile)
{
    struct Case {
        const char* what;
        QStringList files;
        QString excluded;  // a file whose Include is set to False
        // In the form GetStartPage gives: relative to the folder, in lower case, with backslashes.
        // Empty means that no node may be marked.
        QString start;
    };
    // Three ranks apply: an index.htm or index.html, then another page, then any included file.
    // Rank goes before depth, so sub/index.htm beats a.html at the top. Within a rank the smaller
    // depth wins, so z.htm beats a/one.html although a comes first; only at equal depth does the
    // order decide.
    const Case cases[] = {
        {"Index.html is no index; contents.htm is the first page", {"Index.html", "contents.htm"}, {}, "contents.htm"},
        {"extension letter case counts", {"A.HTM", "b.htm"}, {}, "b.htm"},
        {"an index wins over an earlier page", {"a.htm", "index.html"}, {}, "index.html"},
        {"an index in a subfolder", {"a.html", "sub/index.htm"}, {}, "sub\\index.htm"},
        {"the index nearest the top", {"a/index.html", "b/c/index.html", "index.html"}, {}, "index.html"},
        {"the page nearest the top", {"a/one.html", "z.htm"}, {}, "z.htm"},
        {"among equals the first in order", {"b/index.htm", "c/index.html"}, {}, "b\\index.htm"},
        {"only pictures: the first included file", {"logo.gif", "photo.jpg"}, {}, "logo.gif"},
        {"folders are no candidates", {"dir.htm/", "z.png"}, {}, "z.png"},
        {"excluded files are no candidates", {"a.htm", "b.htm"}, "a.htm", "b.htm"},
        {"nothing to choose", {}, {}, ""},
    };
    for (const Case& c : cases) {
        const SourceFolder folder(c.files);
        std::unique_ptr<TreeModel> tree = folder.Scan();
        // Has to happen before the choice, which reads the Include marks; the scan has marked
        // a.htm as included.
        if (!c.excluded.isEmpty())
            tree->SetCell(NodeNamed(*tree, c.excluded), Col::Include, false);
        ChooseStartPage(*tree);
        EXPECT_EQ(GetStartPage(*tree, folder.Path()), c.start) << c.what;
        // GetStartPage answers with one page and would hide a second mark, so the marks are
        // counted over all nodes.
        int marked = 0;
        for (const TreeNode* node : tree->Nodes())
            marked += node->Cell(Col::StartPage).IsTrue();
        EXPECT_EQ(marked, c.start.isEmpty() ? 0 : 1) << c.what;
    }
}

TEST(SourceTree, ChooseStartPageLeavesAnEarlierMarkAndTheFirstWins)
{
    const SourceFolder folder({"a.png", "Chapter/Intro.html", "index.htm"});
    std::unique_ptr<TreeModel> tree = folder.Scan();
    tree->SetCell(NodeNamed(*tree, "Intro.html"), Col::StartPage, true);
    // The earlier mark is not cleared, so two nodes are marked afterwards. GetStartPage takes the
    // first in flat order, where Chapter/Intro.html comes before index.htm.
    ChooseStartPage(*tree);
    EXPECT_TRUE(NodeNamed(*tree, "index.htm")->Cell(Col::StartPage).IsTrue());
    EXPECT_EQ(GetStartPage(*tree, folder.Path()), "chapter\\intro.html");
}

TEST(SourceTree, IncludeAndSearchListsFollowTheFlatOrder)
{
    const SourceFolder folder({"b.htm", "a.png", "sub/c.txt", "sub/d.css"});
    std::unique_ptr<TreeModel> tree = folder.Scan();
    tree->SetCell(NodeNamed(*tree, "d.css"), Col::Include, false);
    const auto paths = [&](const QStringList& names) {
        QStringList full;
        for (const QString& name : names)
            full << folder.PathOf(name);
        return full;
    };
    // These lists hold full paths in their own letter case, unlike the start page.
    EXPECT_EQ(GetIncludeList(*tree), paths({"a.png", "b.htm", "sub/c.txt"}));
    // a.png is absent because pictures carry no search mark, and d.css because it is no longer
    // included. Folders carry the mark as well, yet sub is not listed.
    EXPECT_EQ(GetSearchList(*tree), paths({"b.htm", "sub/c.txt"}));
}

TEST(SourceTree, DefaultOutputFileLiesInTheSourceFolder)
{
    // With or without a closing slash on the folder, exactly one slash stands before the name.
    EXPECT_EQ(DefaultOutputFile("/books/src"), "/books/src/eBook");
    EXPECT_EQ(DefaultOutputFile("/books/src/"), "/books/src/eBook");
}

TEST(SourceTree, RefreshKeepsTheMarksOfFilesStillThere)
{
    SourceFolder folder({"a.htm", "b.htm", "sub/c.css", "gone.txt"});
    std::unique_ptr<TreeModel> tree = folder.Scan();
    // All three marks are moved away from what a scan sets, so a refresh that merely scanned again
    // would lose them.
    tree->SetCell(NodeNamed(*tree, "b.htm"), Col::StartPage, true);
    tree->SetCell(NodeNamed(*tree, "a.htm"), Col::Search, false);
    tree->SetCell(NodeNamed(*tree, "c.css"), Col::Include, false);
    QFile::remove(folder.PathOf("gone.txt"));
    folder.Add("new.htm");
    // No node pointer is kept across this call; the checks below look up the nodes by name again.
    RefreshSourceFolder(*tree, folder.Path());
    EXPECT_EQ(GetStartPage(*tree, folder.Path()), "b.htm");
    EXPECT_TRUE(NodeNamed(*tree, "a.htm")->Cell(Col::Search).IsFalse());
    EXPECT_TRUE(NodeNamed(*tree, "c.css")->Cell(Col::Include).IsFalse());
    EXPECT_EQ(NodeNamed(*tree, "gone.txt"), nullptr);
    // A file that was not in the tree before gets the marks of a first scan.
    EXPECT_TRUE(NodeNamed(*tree, "new.htm")->Cell(Col::Include).IsTrue());
    EXPECT_TRUE(NodeNamed(*tree, "new.htm")->Cell(Col::Search).IsTrue());
}

TEST(SourceTree, HiddenFilesAndBackupsAreListedButLeftOut)
{
    // Three things make a file count as hidden or backup here: a leading dot, a closing "~", or a
    // dot folder anywhere above it. config and a.htm have plain names and are caught only through
    // .git.
    const SourceFolder folder({"index.htm", ".htaccess", "page.htm~", ".git/config", ".git/sub/a.htm", "img/.thumbs"});
    for (const bool includeHidden : {false, true}) {
        std::unique_ptr<TreeModel> tree = NewSourceTree();
        // Scan does not pass the flag, so the tree is loaded directly. The flag changes the marks
        // and not the listing: the nodes are there in both rounds.
        LoadSourceFolder(*tree, folder.Path(), includeHidden);
        for (const char* name : {".htaccess", "page.htm~", "config", "a.htm", ".thumbs"}) {
            const TreeNode* node = NodeNamed(*tree, name);
            ASSERT_NE(node, nullptr) << name;
            EXPECT_EQ(node->Cell(Col::Include).IsTrue(), includeHidden) << name;
        }
        EXPECT_TRUE(NodeNamed(*tree, "index.htm")->Cell(Col::Include).IsTrue());
        // a.htm is a page and would normally be searchable, so this shows that the search mark is
        // held back together with Include.
        EXPECT_EQ(NodeNamed(*tree, "a.htm")->Cell(Col::Search).IsTrue(), includeHidden);
    }
}

TEST(SourceTree, UnfinishedWritesAreNotScanned)
{
    const SourceFolder folder({"index.htm", ".eBook.exe.Gv3zSb", ".book.ebp.a1B2c3"});
    // Unlike the hidden files above, these get no node at all. The temporary tree lives until the
    // end of the statement, long enough for FlatPaths to copy its texts.
    EXPECT_EQ(FlatPaths(*folder.Scan(), folder.Path()), (QStringList{"", "index.htm"}));
}

TEST(SourceTree, UnreadableFoldersAreNamed)
{
    SourceFolder folder({"locked/secret.htm", "open/page.htm"});
    // Scanned while everything can still be read, so the tree knows nothing of the lock.
    // GetUnreadableFolders must therefore test the folders on disk when it is called.
    const std::unique_ptr<TreeModel> tree = folder.Scan();
    QFile::setPermissions(folder.Path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // The check may run as another user, for whom this folder must be readable too, or it would be
    // named beside the locked one.
    QFile::setPermissions(folder.PathOf("open"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(folder.PathOf("locked"), {});
    const bool passed = PassesWithoutRoot(
        [&] { return GetUnreadableFolders(*tree) == QStringList{folder.PathOf("locked")}; });
    QFile::setPermissions(folder.PathOf("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(passed);
}
