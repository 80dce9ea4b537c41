// The table of contents rules: buttons, dropped files and "Auto TOC".
#include "Error.h"
#include "QtPrinters.h"
#include "compile/SourceTree.h"
#include "project/TocEditing.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// The contents as "title|path" lines, indented by level.
QStringList Outline(const TreeModel& toc)
{
    // TocLines puts a tab between title and path; the bar makes the expected lists readable. Every
    // tab in a line is replaced.
    QStringList lines = TocLines(toc);
    for (QString& line : lines)
        line.replace(u'\t', u'|');
    return lines;
}

// eBook > A, B, C (each a plain entry named by its letter).
class TocButtons : public ::testing::Test {
protected:
    // Adds to whatever `toc` holds and clears nothing, so a second call, as in the test of the
    // moves, makes a second top entry.
    void SetUp() override
    {
        TreeNode* root = AddTocRoot(*toc);
        for (const char* title : {"A", "B", "C"})
            toc->SetCell(toc->AddChild(root), TocColumn::Toc, QString::fromLatin1(title));
    }
    // Looks the row up at the moment of the call: after an insert or a move the same number can
    // mean another entry.
    TreeNode* Entry(int row) { return toc->Child(toc->NodeAt(0), row); }

    std::unique_ptr<TreeModel> toc = NewTocTree();
};

}  // namespace

TEST_F(TocButtons, InsertGoesUnderTheTopEntryOrBeforeTheFocusedEntry)
{
    // Starting from A B C, the top entry as focus adds at the end. Entry(1) is B, so the next one
    // lands before B: A, New, B, C, New. Without a focus the entry again goes to the end below the
    // top entry.
    TocInsert(*toc, toc->NodeAt(0));
    TocInsert(*toc, Entry(1));
    TocInsert(*toc, nullptr);
    EXPECT_EQ(Outline(*toc),
              QStringList({"eBook|", "  A|", "  New Document|", "  B|", "  C|", "  New Document|", "  New Document|"}));
}

TEST_F(TocButtons, ChildAddsBelowTheFocusAndNothingWithoutIt)
{
    EXPECT_EQ(TocAddChild(*toc, nullptr), nullptr);
    TocAddChild(*toc, Entry(0));
    EXPECT_EQ(Outline(*toc).mid(1, 2), QStringList({"  A|", "    New Document|"}));
}

TEST_F(TocButtons, DeleteLeavesTheTopEntry)
{
    // The result tells whether something was deleted; no focus is answered like the top entry,
    // with false and an unchanged tree.
    EXPECT_FALSE(TocDelete(*toc, toc->NodeAt(0)));
    EXPECT_FALSE(TocDelete(*toc, nullptr));
    EXPECT_TRUE(TocDelete(*toc, Entry(1)));
    EXPECT_EQ(Outline(*toc), QStringList({"eBook|", "  A|", "  C|"}));
}

TEST_F(TocButtons, MovesAmongSiblings)
{
    struct Case {
        const char* what;
        std::function<void(TreeModel&, TreeNode*)> move;
        int row;
        const char* order;
    };
    // The row is the position before the move, in the order ABC. Top and bottom shift the others
    // along instead of swapping: C to the top gives CAB, not CBA.
    const Case cases[] = {
        {"up on the first child stays", TocMoveUp, 0, "ABC"},
        {"up", TocMoveUp, 2, "ACB"},
        {"down", TocMoveDown, 0, "BAC"},
        {"down on the last but one makes it last", TocMoveDown, 1, "ACB"},
        {"down on the last stays", TocMoveDown, 2, "ABC"},
        {"top", TocMoveTop, 2, "CAB"},
        {"bottom", TocMoveBottom, 0, "BCA"},
    };
    for (const Case& c : cases) {
        // The cases share one tree and each move changes it, so every round has to build ABC anew.
        TocClear(*toc);
        SetUp();
        toc->Delete(toc->NodeAt(0));  // SetUp made a second top entry; keep the fresh one's children
        c.move(*toc, Entry(c.row));
        QString order;
        for (int row = 0; row < 3; ++row)
            order += Entry(row)->Cell(TocColumn::Toc).Text();
        EXPECT_EQ(order, QString::fromLatin1(c.order)) << c.what;
    }
}

TEST_F(TocButtons, TopEntryPathIsNotEditable)
{
    // TocCellEditable takes the position of a column, so the names are turned into numbers first.
    const int path = toc->ColumnIndex(TocColumn::ResPath), title = toc->ColumnIndex(TocColumn::Toc);
    EXPECT_FALSE(TocCellEditable(*toc, toc->NodeAt(0), path));
    EXPECT_TRUE(TocCellEditable(*toc, toc->NodeAt(0), title));
    EXPECT_TRUE(TocCellEditable(*toc, Entry(0), path));
}

TEST(TocDrop, TitleDecodedOnlyForLowerCaseExtensions)
{
    QTemporaryDir dir;
    // Has a tag in capitals, named entities and a numeric one, all of which the title of a.html
    // must come through.
    const QByteArray page = "<html><head><TITLE>Chapter &quot;One&quot; &#8212; &eacute;</TITLE></head></html>";
    WriteFile(dir.filePath("a.html"), page);
    WriteFile(dir.filePath("b.HTML"), page);
    WriteFile(dir.filePath("Sub/notitle.htm"), "<p>no title</p>");
    WriteFile(dir.filePath("pic.png"), "png");
    auto toc = NewTocTree();
    AddTocRoot(*toc);
    // The fourth argument is the title used when none is read from the page.
    for (const char* name : {"a.html", "b.HTML", "Sub/notitle.htm", "pic.png"})
        TocDropFile(*toc, nullptr, dir.filePath(name), QFileInfo(name).fileName(), dir.path());
    // With a lower-case .htm or .html the title comes from the page, even if that leaves it empty
    // as for notitle.htm. b.HTML and pic.png keep the name passed in. The path is put in lower
    // case for all of them.
    EXPECT_EQ(Outline(*toc), QStringList({"eBook|", "  Chapter \"One\" \u2014 \u00e9|a.html", "  b.HTML|b.html",
                                          "  |sub\\notitle.htm", "  pic.png|pic.png"}));
    // The entry is added before the page is read, so a caller that catches this error has a
    // changed tree.
    EXPECT_THROW(TocDropFile(*toc, nullptr, dir.filePath("gone.htm"), "gone.htm", dir.path()), Error);
    EXPECT_EQ(Outline(*toc).last(), "  |gone.htm");  // the entry stays, with its path
}

TEST(AutoToc, MirrorsFoldersNamesPagesByTitleAndDropsEmptyGroups)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("index.html"), "<title> Home </title>");  // read as a browser shows it
    WriteFile(dir.filePath("notes.txt"), "text");
    // Auto TOC takes this as a page despite the capitals, and falls back on the file name where a
    // dropped .htm file without a title gets an empty one.
    WriteFile(dir.filePath("untitled.HTM"), "<p>x</p>");
    WriteFile(dir.filePath("excluded.htm"), "<title>Hidden</title>");
    WriteFile(dir.filePath("guide/step.htm"), "<title>Step &amp; more</title>");
    WriteFile(dir.filePath("X/Y/photo.jpg"), "jpg");
    auto files = NewSourceTree();
    LoadSourceFolder(*files, dir.path());
    // The exclusion is a mark in the file tree, so it has to be set after loading and before
    // AutoToc reads the tree.
    files->SetCell(files->FindNode([](const TreeNode& n) { return n.Cell("Source").Text() == u"excluded.htm"; }),
                   SourceColumn::Include, false);

    auto toc = NewTocTree();
    QStringList read;
    AutoToc(*files, *toc, dir.path(), [&](const QString& path) { read << QFileInfo(path).fileName(); });
    // Folders come first; X, which holds only Y with a picture, leaves no group.
    EXPECT_EQ(Outline(*toc), QStringList({"eBook|", "  guide|", "    Step & more|guide\\step.htm", "  Home|index.html",
                                          "  untitled.HTM|untitled.htm"}));
    // The count matches the three pages in the outline; the excluded page, the text file and the
    // picture add nothing to it.
    EXPECT_EQ(read.size(), 3);
}

TEST(AutoToc, AnUnreadablePageIsLeftOutAndNamed)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("a.htm"), "<title>A</title>");
    WriteFile(dir.filePath("b.htm"), "<title>B</title>");
    WriteFile(dir.filePath("c.htm"), "<title>C</title>");
    auto files = NewSourceTree();
    LoadSourceFolder(*files, dir.path());
    // Removed after the scan, so the tree still lists the page and the failure comes when AutoToc
    // tries to read it. Unlike a lock by permissions, this works for root too.
    QFile::remove(dir.filePath("c.htm"));
    auto toc = NewTocTree();
    const QStringList skipped = AutoToc(*files, *toc, dir.path());
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].contains(dir.filePath("c.htm"))) << skipped[0].toStdString();
    // One bad page does not stop the run, and it leaves no entry behind, whereas TocDropFile keeps
    // its entry and throws.
    EXPECT_EQ(Outline(*toc), QStringList({"eBook|", "  A|a.htm", "  B|b.htm"}));
}
