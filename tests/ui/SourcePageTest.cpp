// The basic settings page driven as the author drives it: loading a folder,
// marking the start page, taking files out and back in, records and streams.
#include "UiTestKit.h"

#include "compile/SourceTree.h"
#include "tree/TreeModel.h"
#include "ui/FrmSource.h"
#include "ui/SourceTreeItemModel.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace pw::test {

using namespace SourceColumn;

// Qt Test runs each private slot as a test, with init() and cleanup() around every one of them and
// around every data row, so no test sees another's page or files. The tests act through clicks,
// keys and dialogs on the shown page, then check the tree behind it, its item model or the lists
// and records it hands out. The helpers find nodes by bare file name, so a name looked up must
// occur once in the site.
class SourcePageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Ends in "/", so tests append file names to it directly and compare it unchanged with the
    // text in the source field.
    QString m_site;
    std::unique_ptr<TfrmSource> m_page;
    // Belongs to the page and is not owned here; it is set by init() and must not be used once
    // cleanup() has destroyed the page.
    QTreeView* m_tree = nullptr;

    // Finds a control of the page by its object name, so renaming a control in the page breaks the
    // tests that ask for it.
    template <typename T>
    T* Control(const char* name) const
    {
        return FindControl<T>(m_page.get(), QString::fromLatin1(name));
    }
    // Compares the text of the Source cell, which holds the name without its folder: "one.html"
    // finds the page in "chapters". The search is made anew on each call, so it still works after
    // the tree has been reloaded.
    TreeNode* Node(const QString& fileName) const
    {
        return m_page->SourceTree().FindNode(
            [&](const TreeNode& node) { return node.Cell(Source).Text() == fileName; });
    }
    // Turns a file name and a column name into an index of the item model, which the view needs to
    // find the cell's rectangle for a click.
    QModelIndex Cell(const QString& fileName, const QString& column) const
    {
        return m_page->SourceItems().IndexOf(Node(fileName), m_page->SourceTree().ColumnIndex(column));
    }
    // Reads the mark from the tree itself, while ShowsBox() asks what the view is given to draw.
    bool Mark(const QString& fileName, const QString& column) const { return Node(fileName)->Cell(column).IsTrue(); }
    // A valid check state means that a box is drawn, ticked or not; an invalid one leaves the cell
    // blank.
    bool ShowsBox(const QString& fileName, const QString& column) const
    {
        return Cell(fileName, column).data(Qt::CheckStateRole).isValid();
    }

private slots:
    // The page must be shown and exposed before a test starts, because clicks are aimed at
    // rectangles that depend on the finished layout.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_site = m_dir->path() + QStringLiteral("/site/");
        MakeSite(m_site);
        m_page = std::make_unique<TfrmSource>();
        m_page->resize(800, 600);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_tree = Control<QTreeView>("tvlSource");
    }
    // The page goes before its files: the temporary folder stays until the next init() replaces it
    // or the test object is destroyed.
    void cleanup() { m_page.reset(); }

    void startsDisabledWithOnlyBrowseUsable()
    {
        for (const char* name : {"btnRefresh", "btnOutPut", "btnCompile"})
            QVERIFY2(!Control<QPushButton>(name)->isEnabled(), name);
        QVERIFY(Control<QPushButton>("btnSourceBrowse")->isEnabled());
        QVERIFY(!m_tree->isEnabled());
        QVERIFY(!Control<QCheckBox>("chkEnableToc")->isEnabled());
        // isHidden() asks whether the panel itself is hidden, so the answer does not depend on
        // whether its parents are visible.
        QVERIFY(Control<QWidget>("pnlToc")->isHidden());
    }

    void browseLoadsTheFolderAndMarksTheStartPage()
    {
        // Must be arranged before the click: the click opens a modal dialog and returns only after
        // that dialog has closed.
        ChooseInNextFileDialog(m_site);
        QTest::mouseClick(Control<QPushButton>("btnSourceBrowse"), Qt::LeftButton);
        QCOMPARE(Control<QLineEdit>("edtSource")->text(), m_site);
        // With no book file chosen, the output field gets a default made of the source folder and
        // "eBook".
        QCOMPARE(Control<QLineEdit>("edtOutPut")->text(), m_site + QStringLiteral("eBook"));
        QVERIFY(m_tree->isEnabled());
        QVERIFY(Control<QCheckBox>("chkEnableToc")->isEnabled());
        QVERIFY(Mark(QStringLiteral("index.html"), StartPage));
        QCOMPARE(m_page->GetStartPage(), QStringLiteral("index.html"));
        // Root, 3 folders, 7 files; every folder is open.
        QCOMPARE(m_page->SourceTree().NodeCount(), 11);
        QVERIFY(m_tree->isExpanded(m_page->SourceItems().IndexOf(Node(QStringLiteral("chapters")))));
    }

    // The empty path stands for a cancelled dialog. The folder loaded before stays, and the
    // button's handler must still choose a start page in it.
    void cancelledBrowseStillChoosesAStartPage()
    {
        m_page->LoadSourceFolder(m_site);
        ChooseInNextFileDialog(QString());
        QTest::mouseClick(Control<QPushButton>("btnSourceBrowse"), Qt::LeftButton);
        QVERIFY(Mark(QStringLiteral("index.html"), StartPage));
    }

    // The start page mark is held by one file at a time, so setting it on one.html takes it from
    // index.html. GetStartPage() gives the path relative to the source folder, with backslashes on
    // every platform.
    void startCellClickMovesTheStartPage()
    {
        m_page->LoadSourceFolder(m_site);
        m_page->ChooseStartPage();
        ClickCell(m_tree, Cell(QStringLiteral("one.html"), StartPage));
        QVERIFY(Mark(QStringLiteral("one.html"), StartPage));
        QVERIFY(!Mark(QStringLiteral("index.html"), StartPage));
        QCOMPARE(m_page->GetStartPage(), QStringLiteral("chapters\\one.html"));
    }

    // Covers two reasons for refusing a click: notes.txt is taken out first and so cannot be the
    // start page, and a folder cannot be one at all. In both cases index.html keeps the mark.
    void startCellOfAFolderOrAnExcludedFileTakesNoClick()
    {
        m_page->LoadSourceFolder(m_site);
        m_page->ChooseStartPage();
        ClickCheckBox(m_tree, Cell(QStringLiteral("notes.txt"), Include));
        QVERIFY(!Mark(QStringLiteral("notes.txt"), Include));
        ClickCell(m_tree, Cell(QStringLiteral("notes.txt"), StartPage));
        ClickCell(m_tree, Cell(QStringLiteral("chapters"), StartPage));
        QVERIFY(Mark(QStringLiteral("index.html"), StartPage));
        QVERIFY(!Mark(QStringLiteral("notes.txt"), StartPage));
        QVERIFY(!Mark(QStringLiteral("chapters"), StartPage));
    }

    // Taking a file out clears two marks, but taking it back in restores just Include. A click on
    // the start page's Include box changes nothing, since the book needs that page.
    void excludingClearsSearchAndTheStartPageStaysIncluded()
    {
        m_page->LoadSourceFolder(m_site);
        m_page->ChooseStartPage();
        const QString page = QStringLiteral("two.html");
        QVERIFY(Mark(page, Search));
        ClickCheckBox(m_tree, Cell(page, Include));
        QVERIFY(!Mark(page, Include));
        QVERIFY(!Mark(page, Search));
        ClickCheckBox(m_tree, Cell(page, Include));
        QVERIFY(Mark(page, Include));
        QVERIFY(!Mark(page, Search));  // taken back in without its search mark

        ClickCheckBox(m_tree, Cell(QStringLiteral("index.html"), Include));
        QVERIFY(Mark(QStringLiteral("index.html"), Include));
        // The include list holds full paths, unlike the relative path of GetStartPage().
        QVERIFY(m_page->GetIncludeList().contains(m_site + QStringLiteral("chapters/") + page));
    }

    // The style sheet starts without a search mark, so one click sets it, and the file then
    // appears in the search list with its full path.
    void searchBoxTogglesInPlace()
    {
        m_page->LoadSourceFolder(m_site);
        ClickCheckBox(m_tree, Cell(QStringLiteral("style.css"), Search));
        QVERIFY(Mark(QStringLiteral("style.css"), Search));
        QVERIFY(m_page->GetSearchList().contains(m_site + QStringLiteral("style.css")));
    }

    // A folder has no start page box, and one with no files below it has no box in any mark
    // column. Taking a file out blanks its other two boxes but leaves Include, the way to take it
    // back in.
    void foldersAndExcludedFilesShowBlankCells()
    {
        m_page->LoadSourceFolder(m_site);
        QVERIFY(!ShowsBox(QStringLiteral("chapters"), StartPage));
        QVERIFY(!ShowsBox(QStringLiteral("eBook"), StartPage));
        for (const QString& column : {StartPage, Search, Include}) {
            QVERIFY(!ShowsBox(QStringLiteral("empty"), column));
            QVERIFY(ShowsBox(QStringLiteral("style.css"), column));
            // The cell must give no text as well, or the view would draw it beside the box.
            QVERIFY(!Cell(QStringLiteral("style.css"), column).data(Qt::DisplayRole).isValid());
        }
        ClickCheckBox(m_tree, Cell(QStringLiteral("style.css"), Include));
        QVERIFY(!ShowsBox(QStringLiteral("style.css"), StartPage));
        QVERIFY(!ShowsBox(QStringLiteral("style.css"), Search));
        QVERIFY(ShowsBox(QStringLiteral("style.css"), Include));
    }

    // A folder's box marks every file below it; a box within a selection
    // of several rows marks them all; all marked, the click clears them.
    void marksInBulk()
    {
        m_page->LoadSourceFolder(m_site);
        // Reads the state as a number because a folder has a third one, partly checked, which
        // Mark() cannot tell.
        const auto state = [&](const QString& name, const QString& column) {
            return Cell(name, column).data(Qt::CheckStateRole).toInt();
        };
        QCOMPARE(state(QStringLiteral("chapters"), Include), int(Qt::Checked));
        ClickCheckBox(m_tree, Cell(QStringLiteral("chapters"), Include));
        QVERIFY(!Mark(QStringLiteral("one.html"), Include) && !Mark(QStringLiteral("two.html"), Include));
        // The two chapters are out and other files are still in, so the root shows a partial mark.
        // A click on a partial box marks all files instead of clearing them, which brings the list
        // back to all 7; folders are not counted.
        QCOMPARE(state(QStringLiteral("eBook"), Include), int(Qt::PartiallyChecked));
        ClickCheckBox(m_tree, Cell(QStringLiteral("eBook"), Include));
        QCOMPARE(m_page->GetIncludeList().size(), 7);

        QCOMPARE(state(QStringLiteral("eBook"), Search), int(Qt::PartiallyChecked));
        // Selects two rows by clicking the name column, which holds no box, so the selection is
        // made without changing a mark.
        ClickCell(m_tree, Cell(QStringLiteral("style.css"), Source));
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          m_tree->visualRect(Cell(QStringLiteral("logo.gif"), Source)).center());
        // Neither file has a search mark yet, so the click sets both. The selection must survive
        // it, because the next click relies on the same two rows to clear both.
        ClickCheckBox(m_tree, Cell(QStringLiteral("logo.gif"), Search));
        QVERIFY(Mark(QStringLiteral("style.css"), Search) && Mark(QStringLiteral("logo.gif"), Search));
        QCOMPARE(m_tree->selectionModel()->selectedRows().size(), 2);
        ClickCheckBox(m_tree, Cell(QStringLiteral("style.css"), Search));
        QVERIFY(!Mark(QStringLiteral("style.css"), Search) && !Mark(QStringLiteral("logo.gif"), Search));
    }

    // Left and Right move between the columns, Space sets the mark there.
    void marksFromTheKeyboard()
    {
        m_page->LoadSourceFolder(m_site);
        m_page->ChooseStartPage();
        ClickCell(m_tree, Cell(QStringLiteral("two.html"), Source));
        // From the name in column 0, Right reaches StartPage and Space sets it. Two more steps
        // right and one left end on Search, where Space clears the mark the page began with.
        for (int key : {Qt::Key_Right, Qt::Key_Space, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Space})
            QTest::keyClick(m_tree, Qt::Key(key));
        QCOMPARE(m_page->GetStartPage(), QStringLiteral("chapters\\two.html"));
        QVERIFY(!Mark(QStringLiteral("two.html"), Search));
        QCOMPARE(m_tree->currentIndex(), Cell(QStringLiteral("two.html"), Search));
    }

    // Each click is one undo step, even on a folder that changes several files. The first step
    // back returns the search mark of notes.txt, which the click had cleared, and leaves the
    // folder's change alone; the second returns the folder's files, and Ctrl+Shift+Z takes them
    // out again.
    void marksAreUndone()
    {
        m_page->LoadSourceFolder(m_site);
        ClickCheckBox(m_tree, Cell(QStringLiteral("images"), Include));
        ClickCheckBox(m_tree, Cell(QStringLiteral("notes.txt"), Search));
        QTest::keyClick(m_tree, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Mark(QStringLiteral("notes.txt"), Search));
        QVERIFY(!Mark(QStringLiteral("logo.gif"), Include));
        QTest::keyClick(m_tree, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Mark(QStringLiteral("logo.gif"), Include));
        QTest::keyClick(m_tree, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!Mark(QStringLiteral("logo.gif"), Include));
    }

    // A step back reads the tree anew; the author still sees it as before.
    void undoKeepsOpenFoldersSelectionAndScroll()
    {
        // Sixty pages, p00.html to p59.html, make the tree taller than the view, so there is a
        // scroll position to lose.
        for (int page = 0; page < 60; ++page)
            WriteFile(m_site + QStringLiteral("many/p%1.html").arg(page, 2, 10, QLatin1Char('0')), "<title>p</title>");
        m_page->LoadSourceFolder(m_site);
        // Loading opens every folder, so one is closed by hand; otherwise a tree simply opened
        // again in full would pass.
        m_tree->collapse(Cell(QStringLiteral("chapters"), Source));
        // Rows 40 and 42 are selected with 41 left out, so restoring a single range would not be
        // enough.
        m_tree->selectionModel()->select(Cell(QStringLiteral("p40.html"), Source),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_tree->selectionModel()->select(Cell(QStringLiteral("p42.html"), Source),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without touching the two selected rows. The cell is in
        // the Include column, where Space acts next, so the column has to be restored as well as
        // the row.
        m_tree->selectionModel()->setCurrentIndex(Cell(QStringLiteral("p42.html"), Include),
                                                  QItemSelectionModel::NoUpdate);
        m_tree->scrollTo(Cell(QStringLiteral("p50.html"), Source));
        const int scroll = m_tree->verticalScrollBar()->value();
        QVERIFY(scroll > 0);
        QTest::keyClick(m_tree, Qt::Key_Space);
        QVERIFY(!Mark(QStringLiteral("p42.html"), Include));
        QTest::keyClick(m_tree, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Mark(QStringLiteral("p42.html"), Include));
        // The indexes are looked up again here, since those taken before the undo belong to the
        // tree that was replaced.
        QVERIFY(!m_tree->isExpanded(Cell(QStringLiteral("chapters"), Source)));
        QVERIFY(m_tree->isExpanded(Cell(QStringLiteral("many"), Source)));
        QCOMPARE(m_tree->selectionModel()->selectedRows(),
                 (QModelIndexList{Cell(QStringLiteral("p40.html"), Source), Cell(QStringLiteral("p42.html"), Source)}));
        QCOMPARE(m_tree->currentIndex(), Cell(QStringLiteral("p42.html"), Include));
        QCOMPARE(m_tree->verticalScrollBar()->value(), scroll);
    }

    // The name column takes 55% of the tree's width and each of the three mark columns 10%, but no
    // less than its heading needs. In a tree 600 wide that is 330 and 60, or more where the
    // heading is wider.
    void columnsKeepTheirShareOfTheWidth()
    {
        m_page->LoadSourceFolder(m_site);
        for (int width : {500, 700, 1100}) {
            m_page->resize(width, 600);
            // Lets the resize reach the tree and its header before they are measured.
            QCoreApplication::processEvents();
            const double tree = m_tree->width();
            QHeaderView* header = m_tree->header();
            QCOMPARE(header->sectionSize(0), qRound(tree * 0.55));
            for (int column = 1; column <= 3; ++column)
                QCOMPARE(header->sectionSize(column), std::max(qRound(tree * 0.1), header->sectionSizeHint(column)));
            QVERIFY(m_tree->isColumnHidden(4) && m_tree->isColumnHidden(5));
        }
    }

    // Everything set here differs from what a fresh load gives: another start page, a file taken
    // out and a book file with its own name. A refresh that merely loaded the folder again would
    // lose all three, while the new file shows that the disk was really read.
    void refreshRescansAndKeepsTheMarksAndTheBookFile()
    {
        m_page->LoadSourceFolder(m_site);
        m_page->ChooseStartPage();
        ClickCell(m_tree, Cell(QStringLiteral("one.html"), StartPage));
        ClickCheckBox(m_tree, Cell(QStringLiteral("style.css"), Include));
        // The record is read, changed in one field and given back, so the other settings stay as
        // they are.
        TSourceInfo info = m_page->GetSourceInfo();
        info.SetOutputFile(m_site + QStringLiteral("My Book.exe"));
        m_page->SetSourceInfo(info);
        WriteFile(m_site + QStringLiteral("later.html"), "<title>x</title>");
        QTest::mouseClick(Control<QPushButton>("btnRefresh"), Qt::LeftButton);
        QVERIFY(Node(QStringLiteral("later.html")));
        QVERIFY(!Mark(QStringLiteral("style.css"), Include));
        QCOMPARE(m_page->GetStartPage(), QStringLiteral("chapters\\one.html"));
        QCOMPARE(Control<QLineEdit>("edtOutPut")->text(), m_site + QStringLiteral("My Book.exe"));
    }

    // A record keeps 255 bytes of a path: a longer one is refused when chosen.
    void pathsTooLongForTheRecordAreRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("chosen");
        // Below the test's folder; a folder ends in "/".
        const QString top = QString(100, u'd') + u'/';
        // The letter takes two bytes in UTF-8, so the part below the test's folder is 101 + 200 +
        // 1 = 302 bytes but just 202 characters. A limit counted in characters could let it
        // through.
        QTest::addRow("source folder") << "btnSourceBrowse"
                                       << "edtSource" << top + QString(100, u'\u00e9') + u'/';
        // Here the part is 101 + 160 + 4 = 265 bytes in 185 characters. The path is split into two
        // names because file systems commonly limit a single name to 255 bytes.
        QTest::addRow("book file") << "btnOutPut"
                                   << "edtOutPut" << top + QString(80, u'\u00e9') + QStringLiteral(".exe");
    }
    void pathsTooLongForTheRecordAreRefused()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, chosen);
        chosen = m_dir->path() + u'/' + chosen;
        // For a folder ending in "/" this makes the folder itself; for the book file it makes just
        // the folder around it.
        QDir().mkpath(QFileInfo(chosen).path());
        m_page->LoadSourceFolder(m_site);
        const QString before = Control<QLineEdit>(qPrintable(field))->text();
        QString refusal;
        // The message box opens while the file dialog's choice is being handled, so the inner
        // handler must be in place before the path is selected. It keeps the text and closes the
        // box, which lets the click below return.
        OnNextModal([&](QWidget* modal) {
            OnNextModal([&](QWidget* box) {
                refusal = qobject_cast<QMessageBox*>(box)->text();
                box->close();
            });
            SelectInFileDialog(qobject_cast<QFileDialog*>(modal), chosen);
        });
        QTest::mouseClick(Control<QPushButton>(qPrintable(button)), Qt::LeftButton);
        QVERIFY2(refusal.contains(QStringLiteral("too long")), qPrintable(refusal));
        // A refusal must leave no trace: the field keeps its old text and the tree its 11 nodes.
        QCOMPARE(Control<QLineEdit>(qPrintable(field))->text(), before);
        QCOMPARE(m_page->SourceTree().NodeCount(), 11);
    }

    void sourceInfoRoundTrip_data()
    {
        // The list is not in the order of the levels: level 2 is the first item, while 0, 1 and 3
        // follow. Using the level as the list position would therefore fail in the first three
        // rows.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("item");
        QTest::addRow("default") << 2 << 0;
        QTest::addRow("none") << 0 << 1;
        QTest::addRow("fastest") << 1 << 2;
        QTest::addRow("smallest") << 3 << 3;
    }
    // Sends a record into the page and reads it back. Comparing all the bytes catches any field
    // that the page drops or changes, not just those set here.
    void sourceInfoRoundTrip()
    {
        QFETCH(int, level);
        QFETCH(int, item);
        TSourceInfo info;
        info.SetSourceFolder(m_site);
        info.SetOutputFile(QStringLiteral("/tmp/book.exe"));
        info.SetCompressLevel(quint8(level));
        info.SetEnableToc(true);
        info.SetShowToc(true);
        m_page->SetSourceInfo(info);
        QCOMPARE(Control<QComboBox>("cboCompress")->currentIndex(), item);
        QVERIFY(!Control<QWidget>("pnlToc")->isHidden());
        // A source folder in the record is enough to enable the tree, even though no files have
        // been loaded into it.
        QVERIFY(m_tree->isEnabled());
        QCOMPARE(m_page->GetSourceInfo().Bytes(), info.Bytes());
    }

    // A level with no item in the list leaves the choice as it was. The record asks to show the
    // contents without enabling them, and the page settles this by clearing and disabling the
    // dependent box.
    void recordSwitchesAndLevelsOutsideTheListAreSettled()
    {
        // Starts from an item other than the first, so that keeping the choice can be told from
        // falling back to the default.
        Control<QComboBox>("cboCompress")->setCurrentIndex(3);
        TSourceInfo info;
        info.SetCompressLevel(7);
        info.SetShowToc(true);
        m_page->SetSourceInfo(info);
        QCOMPARE(Control<QComboBox>("cboCompress")->currentIndex(), 3);
        QVERIFY(!Control<QCheckBox>("chkShowToc")->isChecked());
        QVERIFY(!Control<QCheckBox>("chkShowToc")->isEnabled());
        QVERIFY(!Control<QPushButton>("btnAuto")->isEnabled());
        QVERIFY(!m_tree->isEnabled());  // no source folder: still disabled
    }

    // An empty stream empties the tree down to no root at all, so the marks checked afterwards can
    // come just from the saved stream. Saving once more must give the same bytes.
    void treeStreamRestoresTheMarks()
    {
        m_page->LoadSourceFolder(m_site);
        ClickCell(m_tree, Cell(QStringLiteral("two.html"), StartPage));
        ClickCheckBox(m_tree, Cell(QStringLiteral("notes.txt"), Include));
        const QByteArray stream = m_page->GetSourceTreeStream();
        m_page->LoadSourceTree({});
        QCOMPARE(m_page->SourceTree().NodeCount(), 0);
        QVERIFY(m_page->GetSourceTreeStream().isEmpty());
        m_page->LoadSourceTree(stream);
        QVERIFY(Mark(QStringLiteral("two.html"), StartPage));
        QVERIFY(!Mark(QStringLiteral("notes.txt"), Include));
        QCOMPARE(m_page->GetSourceTreeStream(), stream);
    }

    void resetEmptiesThePageButKeepsTheTreeCollapsed()
    {
        m_page->LoadSourceFolder(m_site);
        // Turned on first, so that the hidden panel below shows the reset at work and not the
        // state the page starts in.
        Control<QCheckBox>("chkEnableToc")->setChecked(true);
        m_page->ResetSourcePage();
        QVERIFY(Control<QLineEdit>("edtSource")->text().isEmpty());
        QVERIFY(Control<QLineEdit>("edtOutPut")->text().isEmpty());
        QCOMPARE(Control<QComboBox>("cboCompress")->currentIndex(), 0);
        QVERIFY(!m_tree->isEnabled());
        QVERIFY(Control<QWidget>("pnlToc")->isHidden());
        // The nodes stay although the fields are emptied; the tree is disabled and its root
        // closed. The contents tree is left with one node.
        QCOMPARE(m_page->SourceTree().NodeCount(), 11);
        QVERIFY(!m_tree->isExpanded(m_page->SourceItems().IndexOf(Node(QStringLiteral("eBook")))));
        QCOMPARE(m_page->TocTree().NodeCount(), 1);
    }

    // The page does not compile by itself but emits a signal that carries the button as its
    // sender. The counter shows that one click gives exactly one request.
    void compileButtonAsksForACompile()
    {
        m_page->LoadSourceFolder(m_site);
        int asked = 0;
        connect(m_page.get(), &TfrmSource::OnCompile, this, [&](QObject* sender) {
            ++asked;
            QCOMPARE(sender->objectName(), QStringLiteral("btnCompile"));
        });
        QTest::mouseClick(Control<QPushButton>("btnCompile"), Qt::LeftButton);
        QCOMPARE(asked, 1);
    }

    // The book is signed with the secret key file chosen; "None" signs it no more.
    void signingKeyIsChosenAndCleared()
    {
        // With no key chosen the field is empty, and its placeholder text tells the author that
        // the book is not signed.
        m_page->LoadSourceFolder(m_site);
        auto* field = Control<QLineEdit>("edtSigningKey");
        QCOMPARE(field->placeholderText(), QStringLiteral("Not signed"));
        const QString keyFile = m_dir->path() + QStringLiteral("/press.pwkey");
        WriteFile(keyFile, "Pagewright secret key 1\n");
        ChooseInNextFileDialog(keyFile);
        QTest::mouseClick(Control<QPushButton>("btnSigningKey"), Qt::LeftButton);
        QCOMPARE(field->text(), keyFile);
        QCOMPARE(m_page->GetSigningKeyFile(), keyFile);
        QTest::mouseClick(Control<QPushButton>("btnNoSigningKey"), Qt::LeftButton);
        QVERIFY(m_page->GetSigningKeyFile().isEmpty());
    }

    // The tester listens to the model's signals and fails the test when rows, parents or counts do
    // not agree with them. It is attached before the first load so that it sees each change below,
    // including whole reloads.
    void itemModelKeepsItsContract()
    {
        QAbstractItemModelTester tester(&m_page->SourceItems(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_page->LoadSourceFolder(m_site);
        TreeModel& tree = m_page->SourceTree();
        TreeNode* chapters = Node(QStringLiteral("chapters"));
        // Moves the file in from another folder to the front, then moves that same node to the end
        // within its new folder. The two cases differ for a model, since in the second the removal
        // shifts the positions.
        tree.Move(Node(QStringLiteral("style.css")), chapters, 0);
        tree.Move(chapters->Child(0), chapters, chapters->ChildCount());
        TreeNode* added = tree.AddChild(chapters);
        tree.SetCell(added, Source, QStringLiteral("new.html"));
        tree.Delete(Node(QStringLiteral("images")));
        // Replaces the whole tree while the tester watches. The node pointers taken above must not
        // be used after this.
        m_page->LoadSourceTree(m_page->GetSourceTreeStream());
        m_page->ChooseStartPage();
    }
};

PW_UI_TEST(SourcePageTest)

}  // namespace pw::test

#include "SourcePageTest.moc"
