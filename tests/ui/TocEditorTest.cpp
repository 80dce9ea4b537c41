// The table of contents editor driven as the author drives it: the eight
// buttons, editing in place, drops from the file tree, "Auto TOC", the
// switch and the stream.
#include "UiTestKit.h"

#include "compile/SourceTree.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "project/TocEditing.h"
#include "ui/AutoTocRun.h"
#include "ui/FrmSource.h"
#include "ui/SourceTreeItemModel.h"
#include "ui/TocItemModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <atomic>
#include <sys/stat.h>

namespace pw::test {

using namespace TocColumn;

// Drives a source page through mouse clicks, key strokes and hand-made drag events, then compares
// the contents tree with what the author should see. init() builds a new temporary site and page,
// loads the folder and switches the contents on; cleanup() destroys the page. Many tests begin
// with MakeThreeEntries(), act through Click(), Type() or DragOverAndDrop(), and read the outcome
// back through Entry(), Children() or the stream. Entries are found by title, so a title a test
// relies on has to be unique at that moment. A typed text reaches the tree only after the key
// event, so tests wait for it before they go on.
class TocEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Ends with a slash, so file names are appended to it directly.
    QString m_site;
    std::unique_ptr<TfrmSource> m_page;
    // Belongs to m_page and is looked up again in init(); a pointer kept from an earlier test
    // would refer to a destroyed page.
    QTreeView* m_toc = nullptr;

    template <typename T = QWidget>
    T* Control(const QString& name) const
    {
        return FindControl<T>(m_page.get(), name);
    }
    TreeModel& Toc() const { return m_page->TocTree(); }
    // Null when no entry has the title, which tests use to check that an entry is gone. The
    // comparison is exact, including case.
    TreeNode* Entry(const QString& title) const
    {
        return Toc().FindNode([&](const TreeNode& node) { return node.Cell(TocColumn::Toc).Text() == title; });
    }
    // Column 0 is the title and column 1 the path. The index is looked up afresh on each call,
    // because a plain QModelIndex must not be kept across inserted, moved or removed rows.
    QModelIndex Cell(const QString& title, int column = 0) const
    {
        return m_page->TocItems().IndexOf(Entry(title), column);
    }
    void Click(const QString& button)
    {
        // The argument is the object name without its prefix: "Insert" clicks "btnInsert".
        QTest::mouseClick(Control<QToolButton>(QStringLiteral("btn") + button), Qt::LeftButton);
    }
    // The titles of the top entry's children, in order.
    QString Children() const
    {
        // Deeper levels are left out. An entry with an empty title still takes its place, so A, an
        // untitled entry and C read "A,,C", while no children at all give an empty string. The
        // tree must have a top entry.
        QStringList titles;
        const TreeNode* top = Toc().NodeAt(0);
        for (int row = 0; row < top->ChildCount(); ++row)
            titles << top->Child(row)->Cell(TocColumn::Toc).Text();
        return titles.join(u',');
    }
    // A, B and C below the top entry, made with "Insert" and typed into the
    // title editor it opens.
    void MakeThreeEntries()
    {
        for (const char* title : {"A", "B", "C"}) {
            // The top entry is focused again in each round, because "Insert" appends a last child
            // only there; with A focused, B would land above A.
            ClickCell(m_toc, Cell(QStringLiteral("eBook")));
            Click(QStringLiteral("Insert"));
            Type(QString::fromLatin1(title));
            // The editor commits after the key event, so the next round may start only once the
            // title is in the tree.
            QTRY_VERIFY(Entry(QString::fromLatin1(title)));
        }
    }
    // A routine that reads no page until `release` is set: a page that never ends.
    static AutoTocRoutine Endless(std::shared_ptr<std::atomic<bool>> release)
    {
        // The lambda holds its own share of the flag. A cancelled run can return while the worker
        // is still in this loop, and the flag has to stay alive until the worker has seen it set.
        return [release](const TreeModel&, TreeModel&, const QString&, const std::function<void(const QString&)>&) {
            while (!*release)
                QThread::msleep(10);
            return QStringList();
        };
    }
    // Replaces the open editor's text and confirms it.
    void Type(const QString& text)
    {
        // Needs an editor that already has the focus, opened by "Insert", "Child" or F2. The
        // commit follows later, so callers wait for the new text with a QTRY_ macro.
        QLineEdit* editor = OpenEditor();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QLineEdit* OpenEditor() const
    {
        // An open editor is recognised by the keyboard focus: a line edit inside the contents
        // tree. A focused line edit elsewhere on the page gives null, as does no focus at all.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && m_toc->isAncestorOf(editor) ? editor : nullptr;
    }
    // Drags over and drops on the contents tree at `at` (viewport
    // coordinates) as a drag from `origin` would; answers whether the drag
    // over was accepted.
    bool DragOverAndDrop(const QString& origin, QPoint at, bool drop = true)
    {
        // The data names only the tree the drag comes from. The file itself is the current entry
        // of the file tree, so call FocusFile() first.
        QMimeData data;
        data.setData(QStringLiteral("application/x-pagewright-tree-drag"), origin.toUtf8());
        // The application hands moves and the drop to the widget that took the entry.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_toc->viewport(), &enter);
        // A refused enter ends the drag here: without an accepted enter, no move or drop would be
        // delivered to the widget.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent over(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_toc->viewport(), &over);
        // A drag that is only tried, or refused on the move, is closed with a leave event, so the
        // view does not keep the state of a drag in progress for the next call.
        if (drop && over.isAccepted()) {
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(m_toc->viewport(), &dropped);
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(m_toc->viewport(), &leave);
        }
        // This is the answer to the move, not to the drop; what the drop did has to be read from
        // the tree.
        return over.isAccepted();
    }
    void FocusFile(const QString& name)
    {
        auto* files = Control<QTreeView>(QStringLiteral("tvlSource"));
        // The name is compared with its case, which keeps "a.html" and "a.HTML" apart.
        const TreeNode* node = m_page->SourceTree().FindNode(
            [&](const TreeNode& n) { return n.Cell(SourceColumn::Source).Text() == name; });
        QVERIFY2(node, qPrintable(name));
        // The click goes to a position in the viewport, so the row has to be scrolled into view
        // first.
        files->scrollTo(m_page->SourceItems().IndexOf(node));
        ClickCell(files, m_page->SourceItems().IndexOf(node));
        QCOMPARE(files->currentIndex().siblingAtColumn(0), m_page->SourceItems().IndexOf(node));
    }
    // Closes the next message box and hands back its text.
    void CatchNextMessage(QString* text)
    {
        // Call this before the action that opens the box: a modal box holds up the caller until it
        // is closed. `text` must still exist when the box appears.
        OnNextModal([text](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY2(box, modal->metaObject()->className());
            *text = box->text();
            box->close();
        });
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_site = m_dir->path() + QStringLiteral("/site/");
        MakeSite(m_site);
        // "a.html" and "a.HTML" differ only in case, so the site needs a case-sensitive file
        // system; elsewhere the second write would replace the first.
        WriteFile(m_site + QStringLiteral("drop/a.html"), "<html><head><title>Title A</title></head></html>");
        WriteFile(m_site + QStringLiteral("drop/a.HTML"), "<html><head><title>Title A</title></head></html>");
        WriteFile(m_site + QStringLiteral("drop/untitled.html"), "<html><body>no title</body></html>");
        m_page = std::make_unique<TfrmSource>();
        // Watches the contents model during the whole test and reports a broken model rule, such
        // as a wrong row insertion, as a test failure. It is a child of the page and goes with it.
        new QAbstractItemModelTester(&m_page->TocItems(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_page.get());
        m_page->resize(900, 600);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_page->LoadSourceFolder(m_site);
        // The contents start switched off; this click shows the tree, which the check below
        // confirms. Clicks and key strokes on the tree need it visible.
        QTest::mouseClick(Control<QCheckBox>(QStringLiteral("chkEnableToc")), Qt::LeftButton);
        m_toc = Control<QTreeView>(QStringLiteral("tvlToc"));
        QVERIFY(m_toc->isVisible());
    }
    // The page goes before the next init() replaces the temporary folder it has loaded.
    void cleanup() { m_page.reset(); }

    // Each row starts from A,B,C below "eBook" and names the entry to focus, the button to press
    // and the children expected afterwards.
    void buttonActsOnTheFocusedEntry_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("children");
        QTest::addRow("insert, top entry focused: last child") << "eBook"
                                                               << "Insert"
                                                               << "A,B,C,New Document";
        QTest::addRow("insert, child focused: just above it") << "B"
                                                              << "Insert"
                                                              << "A,New Document,B,C";
        QTest::addRow("up on the first child stays") << "A"
                                                     << "Up"
                                                     << "A,B,C";
        QTest::addRow("up") << "C"
                            << "Up"
                            << "A,C,B";
        // B is at row 1 of 3, so one step down takes it past C to row 2, the end of the list.
        QTest::addRow("down on the last but one makes it last") << "B"
                                                                << "Down"
                                                                << "A,C,B";
        QTest::addRow("down on the last stays") << "C"
                                                << "Down"
                                                << "A,B,C";
        QTest::addRow("top") << "C"
                             << "Top"
                             << "C,A,B";
        QTest::addRow("bottom") << "A"
                                << "Bottom"
                                << "B,C,A";
        QTest::addRow("delete") << "B"
                                << "Delete"
                                << "A,C";
        QTest::addRow("delete on the top entry does nothing") << "eBook"
                                                              << "Delete"
                                                              << "A,B,C";
        // "Clear" empties the whole list, not just the focused entry; the empty string stands for
        // no children.
        QTest::addRow("clear") << "B"
                               << "Clear"
                               << "";
    }
    void buttonActsOnTheFocusedEntry()
    {
        QFETCH(QString, focus);
        QFETCH(QString, button);
        QFETCH(QString, children);
        MakeThreeEntries();
        ClickCell(m_toc, Cell(focus));
        Click(button);
        QCOMPARE(Children(), children);
        // Children() does not show the top entry itself, so its survival is checked separately,
        // above all for "Delete" and "Clear".
        QCOMPARE(Toc().NodeAt(0)->Cell(TocColumn::Toc).Text(), QStringLiteral("eBook"));
    }

    void newEntryIsSelectedWithItsTitleAndPathTypedInPlace()
    {
        MakeThreeEntries();
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        Click(QStringLiteral("Child"));
        // The new entry must be current before the typing starts, since its title editor is the
        // one Type() fills.
        QCOMPARE(m_toc->currentIndex(), Cell(QStringLiteral("New Document")));
        Type(QStringLiteral("B1"));
        QTRY_VERIFY(Entry(QStringLiteral("B1")));
        m_toc->setCurrentIndex(Cell(QStringLiteral("B1"), 1));
        QTest::keyClick(m_toc, Qt::Key_F2);
        // The path is kept as typed, with its backslash.
        Type(QStringLiteral("b\\1.html"));
        QTRY_COMPARE(Entry(QStringLiteral("B1"))->Cell(ResPath).Text(), QStringLiteral("b\\1.html"));
    }

    void deleteKeyDeletesTheEntryButNotTheTextBeingTyped()
    {
        MakeThreeEntries();
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        QTest::keyClick(m_toc, Qt::Key_F2);
        // Home drops the selection and puts the cursor before the "B", so Delete removes that one
        // letter and leaves an empty title. The entry stays, hence "A,,C" below.
        QTest::keyClick(OpenEditor(), Qt::Key_Home);
        QTest::keyClick(OpenEditor(), Qt::Key_Delete);
        QTest::keyClick(OpenEditor(), Qt::Key_Return);
        QTRY_COMPARE(Children(), QStringLiteral("A,,C"));
        // With the editor closed, the same key goes to the tree and removes the entry, which is
        // still the current one.
        QTest::keyClick(m_toc, Qt::Key_Delete);
        QCOMPARE(Children(), QStringLiteral("A,C"));
    }

    void deleteAndAutoTocAreUndone()
    {
        MakeThreeEntries();
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        Click(QStringLiteral("Child"));
        Type(QStringLiteral("B1"));
        QTRY_VERIFY(Entry(QStringLiteral("B1")));
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        Click(QStringLiteral("Delete"));
        // Two steps are now on the undo stack: the deletion of B, then the contents replaced by
        // "Auto TOC". They come back in reverse order, first to A,C and then to A,B,C.
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("btnAuto")), Qt::LeftButton);
        QVERIFY(!Entry(QStringLiteral("A")));
        QTest::keyClick(m_toc, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Children(), QStringLiteral("A,C"));
        QTest::keyClick(m_toc, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Children(), QStringLiteral("A,B,C"));
        // Undoing the deletion has to bring back the whole branch and its open state, not just the
        // entry itself.
        QVERIFY(Entry(QStringLiteral("B1")));
        QVERIFY(m_toc->isExpanded(Cell(QStringLiteral("B"))));
        QTest::keyClick(m_toc, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Children(), QStringLiteral("A,C"));
    }

    void undoKeepsClosedEntriesAndTheFocus()
    {
        MakeThreeEntries();
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        Click(QStringLiteral("Child"));
        Type(QStringLiteral("B1"));
        QTRY_VERIFY(Entry(QStringLiteral("B1")));
        // B is closed before the move, so that an undo which rebuilt the tree and opened
        // everything would be noticed.
        m_toc->collapse(Cell(QStringLiteral("B")));
        ClickCell(m_toc, Cell(QStringLiteral("C")));
        Click(QStringLiteral("Up"));
        QCOMPARE(Children(), QStringLiteral("A,C,B"));
        QTest::keyClick(m_toc, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Children(), QStringLiteral("A,B,C"));
        QVERIFY(!m_toc->isExpanded(Cell(QStringLiteral("B"))));
        QCOMPARE(m_toc->currentIndex(), Cell(QStringLiteral("C")));
        // The focus and the selection are separate in Qt: the current index may be right while
        // another row, or none, is selected.
        QCOMPARE(m_toc->selectionModel()->selectedRows(), QModelIndexList{Cell(QStringLiteral("C"))});
        // The top entry, without children once cleared, opens with them again.
        Click(QStringLiteral("Clear"));
        QTest::keyClick(m_toc, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Children(), QStringLiteral("A,B,C"));
        QVERIFY(m_toc->isExpanded(Cell(QStringLiteral("eBook"))));
    }

    // Each edit of the contents is one step back and one forth.
    void eachEditIsOneStepToUndoAndRedo_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char* edit : {"title typed", "path typed", "moved up", "file dropped"})
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }
    void eachEditIsOneStepToUndoAndRedo()
    {
        QFETCH(QString, edit);
        MakeThreeEntries();
        // Comparing streams checks the contents as a whole, so a step that restored the titles but
        // lost a path the stream holds would fail.
        const QByteArray before = m_page->GetTocTreeStream();
        if (edit == u"moved up") {
            ClickCell(m_toc, Cell(QStringLiteral("C")));
            Click(QStringLiteral("Up"));
        } else if (edit == u"file dropped") {
            FocusFile(QStringLiteral("a.html"));
            QVERIFY(
                DragOverAndDrop(QStringLiteral("tvlSource"), m_toc->visualRect(Cell(QStringLiteral("B"))).center()));
        } else {
            // The same text is typed into column 1 for the path and into column 0 for the title.
            m_toc->setCurrentIndex(Cell(QStringLiteral("B"), edit == u"path typed" ? 1 : 0));
            QTest::keyClick(m_toc, Qt::Key_F2);
            Type(QStringLiteral("b.html"));
        }
        // A typed text arrives only after the key event. Taking `after` without waiting could
        // record the unchanged contents.
        QTRY_VERIFY(m_page->GetTocTreeStream() != before);
        const QByteArray after = m_page->GetTocTreeStream();
        QTest::keyClick(m_toc, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_page->GetTocTreeStream(), before);
        QTest::keyClick(m_toc, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_page->GetTocTreeStream(), after);
    }

    void childAddsBelowTheFocusedEntryAndExpandsIt()
    {
        MakeThreeEntries();
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        Click(QStringLiteral("Child"));
        QCOMPARE(Entry(QStringLiteral("New Document"))->Parent(), Entry(QStringLiteral("B")));
        QVERIFY(m_toc->isExpanded(Cell(QStringLiteral("B"))));
        // The picture depends on the children and on whether they are shown: 2 for B open with a
        // child, 0 for B closed, 1 for A, which has no children.
        QCOMPARE(m_page->tvlTocGetNodeImageIndex(Cell(QStringLiteral("B"))), 2);
        m_toc->collapse(Cell(QStringLiteral("B")));
        QCOMPARE(m_page->tvlTocGetNodeImageIndex(Cell(QStringLiteral("B"))), 0);
        QCOMPARE(m_page->tvlTocGetNodeImageIndex(Cell(QStringLiteral("A"))), 1);
    }

    void deleteDropsAnEditInProgress()
    {
        MakeThreeEntries();
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        QTest::keyClick(m_toc, Qt::Key_F2);
        QLineEdit* editor = OpenEditor();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("typed"));
        // The editor is still open with uncommitted text. The deletion must close it without
        // writing "typed" into another entry.
        Click(QStringLiteral("Delete"));
        QCOMPARE(Children(), QStringLiteral("A,C"));
        QVERIFY(!Entry(QStringLiteral("typed")));
        QVERIFY(!OpenEditor());
    }

    void topEntryPathCannotBeEditedButItsTitleCan()
    {
        MakeThreeEntries();
        QCOMPARE(m_toc->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Path"));
        m_toc->setCurrentIndex(Cell(QStringLiteral("eBook"), 1));
        QTest::keyClick(m_toc, Qt::Key_F2);
        QVERIFY(!OpenEditor());
        // The model refuses the change as well, so the rule does not rest on the view declining to
        // open an editor.
        QVERIFY(!m_page->TocItems().setData(Cell(QStringLiteral("eBook"), 1), QStringLiteral("x.html")));

        m_toc->setCurrentIndex(Cell(QStringLiteral("A"), 1));
        QTest::keyClick(m_toc, Qt::Key_F2);
        QVERIFY(OpenEditor());
        QTest::keyClicks(OpenEditor(), QStringLiteral("a.html"));
        QTest::keyClick(OpenEditor(), Qt::Key_Return);  // the editor commits after the event
        QTRY_COMPARE(Entry(QStringLiteral("A"))->Cell(ResPath).Text(), QStringLiteral("a.html"));

        m_toc->setCurrentIndex(Cell(QStringLiteral("eBook")));
        QTest::keyClick(m_toc, Qt::Key_F2);
        QVERIFY(OpenEditor());
        OpenEditor()->selectAll();
        QTest::keyClicks(OpenEditor(), QStringLiteral("My Book"));
        QTest::keyClick(OpenEditor(), Qt::Key_Return);
        QTRY_COMPARE(Toc().NodeAt(0)->Cell(TocColumn::Toc).Text(), QStringLiteral("My Book"));
    }

    // The drop is simulated with drag-enter, drag-move and drop events on the
    // viewport: the offscreen platform ends a real drag at once.
    void dropTakesThePageTitleOnlyForAnExactLowerCaseExtension_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addRow("a.html: the page's title") << "a.html"
                                                  << "Title A"
                                                  << "drop\\a.html";
        // The extension decides the title and the path separately: "a.HTML" keeps the file's name
        // as its title, although the page has a title element, while its path is written with a
        // lower-case extension.
        QTest::addRow("a.HTML: the file's name") << "a.HTML"
                                                 << "a.HTML"
                                                 << "drop\\a.html";
        // A page without a title element gives an empty title; the file's name does not step in.
        QTest::addRow("no title element: empty") << "untitled.html"
                                                 << ""
                                                 << "drop\\untitled.html";
    }
    void dropTakesThePageTitleOnlyForAnExactLowerCaseExtension()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, path);
        MakeThreeEntries();
        FocusFile(file);
        QVERIFY(DragOverAndDrop(QStringLiteral("tvlSource"), m_toc->visualRect(Cell(QStringLiteral("B"))).center()));
        const TreeNode* b = Entry(QStringLiteral("B"));
        // A file dropped on an entry becomes its child, and the entry opens to show it.
        QCOMPARE(b->ChildCount(), 1);
        QCOMPARE(b->Child(0)->Cell(TocColumn::Toc).Text(), title);
        QCOMPARE(b->Child(0)->Cell(ResPath).Text(), path);
        QVERIFY(m_toc->isExpanded(Cell(QStringLiteral("B"))));
    }

    void dragOverRefusesWhereNoDropBelongs()
    {
        MakeThreeEntries();
        const QPoint onB = m_toc->visualRect(Cell(QStringLiteral("B"))).center();
        FocusFile(QStringLiteral("index.html"));
        // Two pixels above the lower edge of the viewport lies below the four rows, so the pointer
        // is over no entry.
        QVERIFY(!DragOverAndDrop(QStringLiteral("tvlSource"), {onB.x(), m_toc->viewport()->height() - 2}, false));
        // The same point on B is refused when the drag names another origin and accepted below
        // when it names the file tree, so the origin alone makes the difference.
        QVERIFY(!DragOverAndDrop(QStringLiteral("somewhere"), onB, false));
        QVERIFY(DragOverAndDrop(QStringLiteral("tvlSource"), onB, false));
        QCOMPARE(m_toc->currentIndex(), Cell(QStringLiteral("B")));  // the focus follows the pointer
        // The file tree's root cannot be dropped.
        Control<QTreeView>(QStringLiteral("tvlSource"))->setCurrentIndex(m_page->SourceItems().index(0, 0));
        QVERIFY(!DragOverAndDrop(QStringLiteral("tvlSource"), onB, false));
        // The drags above were tried without a drop, so the tree still holds just eBook, A, B and
        // C.
        QCOMPARE(Toc().NodeCount(), 4);
    }

    void autoTocMirrorsTheFolderAndExpandsEverything()
    {
        MakeThreeEntries();
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("btnAuto")), Qt::LeftButton);
        QStringList lines = TocLines(Toc());
        // "images" (pictures only) and "empty" leave no entry; the pages carry
        // their titles, "a.HTML" as well since the extension is lower-cased.
        QCOMPARE(lines.filter(QStringLiteral("A page")).size(), 4);
        // These are "a.html" and "a.HTML". With the 4 titled "A page" and "untitled.html" they
        // make 4 + 2 + 1 = 7 pages, the number the tests below count on.
        QCOMPARE(lines.filter(QStringLiteral("Title A")).size(), 2);
        QVERIFY(lines.filter(QStringLiteral("images")).isEmpty());
        // "Auto TOC" replaces the contents; entries made by hand do not stay beside the new ones.
        QVERIFY(!Entry(QStringLiteral("B")));
        QVERIFY(m_toc->isExpanded(Cell(QStringLiteral("chapters"))));
        QVERIFY(m_toc->isExpanded(Cell(QStringLiteral("eBook"))));
    }

    // The second way follows links from the start page; pages without links
    // to them go under "Other pages", the start page first.
    void autoTocByLinksStartsAtTheStartPage()
    {
        WriteFile(m_site + QStringLiteral("index.html"), "<title>Home</title><a href='chapters/two.html'>two</a>");
        // The folder is loaded again after the start page has been rewritten, so the run works on
        // the present state of the site.
        m_page->LoadSourceFolder(m_site);
        auto* way = Control<QComboBox>(QStringLiteral("cboTocWay"));
        way->setCurrentIndex(1);
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("btnAuto")), Qt::LeftButton);
        const QStringList lines = TocLines(Toc());
        // Each line is the indent, the title, a tab and the path. The linked page has the same
        // indent as the start page: it follows "Home" below "eBook" and is not its child.
        QCOMPARE(lines.mid(0, 3), QStringList({"eBook\t", "  Home\tindex.html", "  A page\tchapters\\two.html"}));
        QVERIFY(lines.contains(QStringLiteral("  Other pages\t")));
    }

    // A page gone after the scan (or a name that is not UTF-8) is left out
    // of the contents, which are made all the same, and named.
    void autoTocLeavesOutAPageItCannotReadAndSaysSo()
    {
        MakeThreeEntries();
        // The folder is not loaded again, so the file tree still lists the page and the run tries
        // to read it.
        QVERIFY(QFile::remove(m_site + QStringLiteral("chapters/two.html")));  // gone after the scan
        QString message;
        CatchNextMessage(&message);
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("btnAuto")), Qt::LeftButton);
        QVERIFY2(message.contains(QStringLiteral("two.html")), qPrintable(message));
        QVERIFY(Children() != QStringLiteral("A,B,C"));
        QVERIFY(TocLines(Toc()).filter(QStringLiteral("two.html")).isEmpty());
        // The pages that could be read are in the contents, so one failure does not empty the
        // result.
        QVERIFY(!TocLines(Toc()).filter(QStringLiteral(".html")).isEmpty());
    }

    // A pipe would wait for a writer that never comes.
    void pipePageIsSkipped()
    {
        const QString pipe = m_site + QStringLiteral("waiting.html");
        // The pipe is made before the folder is loaded again, so the scan meets it under a page's
        // name.
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        m_page->LoadSourceFolder(m_site);
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("btnAuto")), Qt::LeftButton);
        const QStringList lines = TocLines(Toc());
        // The three files in "drop" show that the run reached its end and made its entries instead
        // of stopping at the pipe.
        QCOMPARE(lines.filter(QStringLiteral("drop\\")).size(), 3);
        QVERIFY(lines.filter(QStringLiteral("waiting")).isEmpty());
    }

    // A page that never ends holds the worker; "Cancel" still ends the run
    // at once, and the author's entries stay.
    void cancelEndsTheRunAtOnceAndKeepsTheContents()
    {
        MakeThreeEntries();
        auto release = std::make_shared<std::atomic<bool>>(false);
        const AutoTocRoutine endless = Endless(release);
        QString progress;
        // Set up before the run, because RunAutoToc() returns only when the run has ended.
        OnNextModal([&](QWidget* modal) {
            progress = modal->findChild<QLabel*>()->text();
            QTest::mouseClick(modal->findChild<QPushButton*>(), Qt::LeftButton);
        });
        // The run returns while the routine is still in its loop; setting the flag right
        // afterwards lets the worker finish.
        const auto toc = RunAutoToc(m_page.get(), m_page->SourceTree(), m_site, endless);
        *release = true;
        QVERIFY(!toc);
        // The total comes from the file tree, and the count stays at 0 because the endless routine
        // never reports a page as read.
        QCOMPARE(progress, QStringLiteral("0 of 7 pages"));
        QCOMPARE(Children(), QStringLiteral("A,B,C"));
    }

    // Escape cancels the run, pressed on the window before the progress
    // dialog shows or on the dialog once it is shown. The key is posted, as
    // the system would deliver it, from the run's own event loop. A run that
    // missed it would wait for ever on the endless routine: a bound lets the
    // routine end instead, and the test fails rather than hangs.
    void escapeCancelsTheRun_data()
    {
        QTest::addColumn<bool>("onTheDialog");
        QTest::addRow("on the window") << false;
        QTest::addRow("on the dialog") << true;
    }
    void escapeCancelsTheRun()
    {
        QFETCH(bool, onTheDialog);
        MakeThreeEntries();
        auto release = std::make_shared<std::atomic<bool>>(false);
        const AutoTocRoutine endless = Endless(release);
        QTimer bound;
        // After 30 seconds the flag is set, the routine returns and the run ends by itself; the
        // timer is then no longer active, which the last checks use.
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, this, [release] { *release = true; });
        bound.start(30000);
        QWidget* pressedOn = nullptr;
        QTimer watch;
        // Looks every 10 ms from the run's event loop and presses Escape just once. For "on the
        // dialog" it waits until the progress dialog, known by its object name, is visible.
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            const bool shown = modal && modal->objectName() == u"dlgAutoToc" && modal->isVisible();
            if (pressedOn || (onTheDialog && !shown))
                return;
            pressedOn = onTheDialog ? modal : m_page.get();
            // postEvent() takes ownership of the event, so it must be made with new and not on the
            // stack.
            QCoreApplication::postEvent(pressedOn, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
        watch.start(10);
        const auto toc = RunAutoToc(m_page.get(), m_page->SourceTree(), m_site, endless);
        *release = true;
        QVERIFY(pressedOn);
        // No contents alone would not prove that Escape worked: the timer must also be running
        // still, so that the end came before the bound.
        QVERIFY2(!toc && bound.isActive(), "the run went on after Escape");
        QCOMPARE(Children(), QStringLiteral("A,B,C"));
    }

    // Tab in a new entry's title goes on to its path, in the same row.
    void tabInANewTitleGoesToItsPath()
    {
        MakeThreeEntries();
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        Click(QStringLiteral("Insert"));
        QLineEdit* title = OpenEditor();
        QVERIFY(title);
        const QModelIndex entry = m_toc->currentIndex();
        QTest::keyClicks(title, QStringLiteral("Intro"));
        QTest::keyClick(title, Qt::Key_Tab);
        // The path gets an editor of its own, so the wait is for a line edit other than the one
        // the title was typed into.
        QTRY_VERIFY(OpenEditor() && OpenEditor() != title);
        QCOMPARE(m_toc->currentIndex(), entry.siblingAtColumn(entry.column() + 1));
        // Tab also commits the title; moving on must not lose it.
        QVERIFY(Entry(QStringLiteral("Intro")));
    }

    // The window takes no click while the pages are read, and the worker
    // reads a copy of the file tree: Refresh frees no node under it.
    void refreshDuringTheRunLosesNoPage()
    {
        // With 300 pages the run lasts long enough for the click on "Refresh" to arrive while
        // pages are being read.
        for (int page = 0; page < 300; ++page)
            WriteFile(m_site + QStringLiteral("many/p%1.html").arg(page), "<title>p</title>");
        m_page->LoadSourceFolder(m_site);
        // Queued before "Auto TOC" is pressed: the timer fires once an event loop runs, which is
        // during the run.
        QTimer::singleShot(
            0, this, [this] { QTest::mouseClick(Control<QPushButton>(QStringLiteral("btnRefresh")), Qt::LeftButton); });
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("btnAuto")), Qt::LeftButton);
        QCOMPARE(Entry(QStringLiteral("many"))->ChildCount(), 300);
    }

    void readingACopyLetsTheTreeChange()
    {
        auto release = std::make_shared<std::atomic<bool>>(false);
        // Waits like the endless routine, then does the real work, so the reading starts only
        // after the flag is set.
        const AutoTocRoutine held = [release](const TreeModel& source, TreeModel& toc, const QString& folder,
                                              const std::function<void(const QString&)>& pageRead) {
            while (!*release)
                QThread::msleep(10);
            return AutoToc(source, toc, folder, pageRead);
        };
        // Runs in the run's event loop while the routine waits. The tree is cleared before the
        // flag is set, so the reading starts with the page's own tree already empty.
        QTimer::singleShot(0, this, [this, release] {
            m_page->SourceTree().Clear();
            *release = true;
        });
        const auto toc = RunAutoToc(m_page.get(), m_page->SourceTree(), m_site, held);
        QVERIFY(toc);
        // All 7 pages are found although the original tree is empty, so the routine was given a
        // copy. The filter matches part of a line, so ".htm" counts ".html" paths too.
        QCOMPARE(TocLines(*toc).filter(QStringLiteral(".htm")).size(), 7);
    }

    void switchingTheContentsOffAndOnKeepsTheEntries()
    {
        MakeThreeEntries();
        auto* enable = Control<QCheckBox>(QStringLiteral("chkEnableToc"));
        QTest::mouseClick(enable, Qt::LeftButton);
        QVERIFY(!m_toc->isVisible());
        QTest::mouseClick(enable, Qt::LeftButton);
        QVERIFY(m_toc->isVisible());
        QCOMPARE(Children(), QStringLiteral("A,B,C"));
    }

    void streamRoundTripRestoresTheContents()
    {
        MakeThreeEntries();
        ClickCell(m_toc, Cell(QStringLiteral("B")));
        Click(QStringLiteral("Child"));
        // The path is set straight in the tree, so the stream has to carry a nested entry with
        // both a title and a path.
        Toc().SetCell(Entry(QStringLiteral("New Document")), ResPath, QStringLiteral("b\\1.html"));
        const QStringList lines = TocLines(Toc());
        const QByteArray stream = m_page->GetTocTreeStream();
        Click(QStringLiteral("Clear"));
        // "Clear" leaves just the top entry, so what is compared below can only come from the
        // stream.
        QCOMPARE(Toc().NodeCount(), 1);
        m_page->LoadTocTree(stream);
        QCOMPARE(TocLines(Toc()), lines);
        // Writing the loaded contents again gives the same bytes, so loading and saving alone does
        // not change the stream.
        QCOMPARE(m_page->GetTocTreeStream(), stream);
        m_page->LoadTocTree({});  // a project without contents: none shown, so it reads back unchanged
        QCOMPARE(Toc().NodeCount(), 0);
    }
};

PW_UI_TEST(TocEditorTest)

}  // namespace pw::test

#include "TocEditorTest.moc"
