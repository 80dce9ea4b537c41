// The main window driven as the author drives it: section links, task
// links, the new project the pages give out, a project named at start.
#include "UiTestKit.h"

#include "project/NewProject.h"
#include "project/ProjectFile.h"
#include "project/TocEditing.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"
#include "ui/AboutPage.h"
#include "ui/FormMain.h"
#include "ui/FrmSource.h"
#include "ui/NavBar.h"
#include "ui/ViewerPage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::test {

// Each test opens its own window through Open(), drives it by clicks, keys or direct calls to the
// pages, and reads the result from the controls or from ProjectSettings(). Boxes that would block
// the test are answered by a handler set up before the action that raises them.
class MainWindowTest : public MainWindowFixture {
    Q_OBJECT

    void Open(const QStringList& arguments = {QStringLiteral("pagewright")})
    {
        // The list stands for a command line: the first entry is the program, a second one may
        // name a project or a switch. The window is then sized to the larger of its minimum and
        // 780 x 560 in each direction, so a minimum of 700 x 600 gives 780 x 600.
        m_window = std::make_unique<TFrmMain>(arguments);
        // Within the offscreen screen (800 x 600), where the task links' clicks land.
        m_window->resize(m_window->minimumSizeHint().expandedTo(QSize(780, 560)));
        m_window->move(0, 0);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // The width the widest shown cell of the column needs, its indentation included.
    static int WidthNeeded(QTreeView* tree, int column)
    {
        // Walks the rows with indexBelow(), so rows inside a collapsed branch do not count, and an
        // empty tree gives 0. The indentation is the cell's left edge less the column's left edge,
        // both in viewport coordinates, so scrolling cancels out. A cell indented by 20 whose
        // delegate asks for 90 needs 110.
        int most = 0;
        for (QModelIndex row = tree->model()->index(0, 0); row.isValid(); row = tree->indexBelow(row)) {
            const QModelIndex cell = row.siblingAtColumn(column);
            const int indent = tree->visualRect(cell).left() - tree->header()->sectionViewportPosition(column);
            most = std::max(most, indent + tree->itemDelegateForIndex(cell)->sizeHint({}, cell).width());
        }
        return most;
    }
    QString CurrentSheet() const { return m_window->PageHost()->currentWidget()->objectName(); }
    // Clicks the link; the click a task link posts is handled before this returns.
    void ClickLink(const char* name)
    {
        QTest::mouseClick(Control<QLabel>(name), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // True when an inverted frame was seen over the control while `act` ran.
    bool FlashesWhile(QWidget* control, const std::function<void()>& act)
    {
        // The flash is short, so a timer looks for the frame every 15 ms and `seen` stays true
        // once it was found. The timer can fire only when `act` lets events be processed. The
        // search starts at the control's parent, because the frame is not a child of the control
        // itself.
        bool seen = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            seen = seen || control->parentWidget()->findChild<QWidget*>(QStringLiteral("qt_inverted_frame"));
        });
        probe.start(15);
        act();
        return seen;
    }

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one, so no
    // window is carried over to the next.
    void cleanup() { m_window.reset(); }

    void startsWithAnUntitledProjectOnTheBasicPage()
    {
        Open();
        QCOMPARE(CurrentSheet(), QStringLiteral("tbBasic"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright"));
        QVERIFY(m_window->ProjectFileName().isEmpty());
        QCOMPARE(m_window->PageHost()->count(), 4);
        QVERIFY(!Control<QAction>("languageL1")->isVisible());
        QVERIFY(Control<QAction>("N22")->isEnabled());
    }

    // The basic page at the smallest window it is made for and at a wide
    // one: every control whole and inside the window, no contents title
    // cut; the paths are cut only while the titles need the room.
    void basicPageFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("pathsWhole");
        QTest::addRow("800 x 600") << QSize(800, 600) << false;
        QTest::addRow("1450 x 900") << QSize(1450, 900) << true;
    }
    void basicPageFitsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, pathsWhole);
        const QString site = m_dir.path() + QStringLiteral("/site/");
        // The last path is far longer than its title, so at 800 x 600 the two columns of the
        // contents tree compete for the width.
        const std::pair<const char*, const char*> pages[] = {{"index.html", "Welcome"},
                                                             {"chapters/chapter1.html", "1. Getting Started"},
                                                             {"chapters/chapter3.html", "3. Building the Book"},
                                                             {"chapters/appendix/tables-and-figures.html", "Tables"}};
        for (const auto& [name, title] : pages)
            WriteFile(site + QString::fromLatin1(name), QByteArray("<title>") + title + "</title>");
        Open();
        m_window->resize(size);
        TfrmSource* page = m_window->SourcePage();
        page->LoadSourceFolder(site);
        // Ticking the switch shows the contents panel. Its buttons would otherwise fail the
        // isVisible() check below.
        Control<QCheckBox>("chkEnableToc")->setChecked(true);
        page->btnAutoClick();
        QCoreApplication::processEvents();

        for (const char* name : {"btnInsert", "btnChild", "btnDelete", "btnClear", "btnUp", "btnDown", "btnTop",
                                 "btnBottom", "btnAuto", "cboTocWay", "btnRefresh", "btnSourceBrowse", "btnOutPut",
                                 "btnCompile", "btnNoSigningKey", "btnSigningKey", "chkEnableToc", "chkShowToc"}) {
            QWidget* control = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(control && control->isVisible(), name);
            // The control's rectangle is moved into window coordinates first, since its own
            // geometry is relative to its parent. contains() then asks for the whole rectangle,
            // not just a corner.
            const QRect where(control->mapTo(m_window.get(), QPoint(0, 0)), control->size());
            QVERIFY2(m_window->rect().contains(where), name);
            // A control squeezed below its minimum hint would lie inside the window and still have
            // its text cut.
            QVERIFY2(control->width() >= control->minimumSizeHint().width(), name);
        }
        auto* toc = Control<QTreeView>("tvlToc");
        // The title column has to fit at both sizes; the path column is checked only for the row
        // that sets pathsWhole.
        QVERIFY(toc->columnWidth(0) >= WidthNeeded(toc, 0));
        if (pathsWhole)
            QVERIFY(toc->columnWidth(1) >= WidthNeeded(toc, 1));
    }

    void commandsHaveTheirKeys()
    {
        Open();
        const std::pair<const char*, QKeySequence> keys[] = {
            {"New1", QKeySequence(Qt::CTRL | Qt::Key_N)},  {"Open1", QKeySequence(Qt::CTRL | Qt::Key_O)},
            {"Save1", QKeySequence(Qt::CTRL | Qt::Key_S)}, {"N4", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
            {"Compile1", QKeySequence(Qt::Key_F9)},        {"N19", QKeySequence(Qt::Key_F1)},
            {"N6", QKeySequence(Qt::CTRL | Qt::Key_Q)}};
        for (const auto& [name, key] : keys)
            QCOMPARE(Control<QAction>(name)->shortcut(), key);
        // Looked up as plain widgets, so the test asks that the buttons exist and not of what
        // class they are.
        for (const char* button : {"btnNew", "btnOpen", "btnSave", "btnCompile", "btnHelp"})
            QVERIFY2(m_window->findChild<QWidget*>(QString::fromLatin1(button)), button);
    }

    void sectionLinksShowTheirPageAndMoveTheMarker_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("sheet");
        QTest::addRow("about") << "lblAbout"
                               << "tbAbout";
        QTest::addRow("menu") << "lblMenu"
                              << "tbMenu";
        QTest::addRow("viewer") << "lblViewer"
                                << "tbViewer";
        QTest::addRow("basic") << "lblBasic"
                               << "tbBasic";
    }
    void sectionLinksShowTheirPageAndMoveTheMarker()
    {
        QFETCH(QString, link);
        QFETCH(QString, sheet);
        Open();
        // The basic page is already in front after the start. Going to the menu page first makes
        // the click on the basic link change something.
        if (link == u"lblBasic")
            ClickLink("lblMenu");
        auto* label = Control<QLabel>(qPrintable(link));
        ClickLink(qPrintable(link));
        QCOMPARE(CurrentSheet(), sheet);
        const QRect marker = m_window->NavBar()->Marker()->geometry();
        // The marker must lie within the height of its link: for a link from 100 to 119, a marker
        // from 102 to 117 passes and one from 95 to 112 does not.
        QVERIFY(marker.top() >= label->geometry().top() && marker.bottom() <= label->geometry().bottom());
    }

    void linksChangeTheirLookUnderThePointer()
    {
        Open();
        auto* section = Control<QLabel>("lblAbout");
        // The handlers are called directly with the label, so the test does not depend on where
        // the real pointer is.
        m_window->NavBar()->lblBasicMouseMove(section);
        QVERIFY(section->font().underline() && section->font().bold());
        QCOMPARE(section->palette().color(QPalette::WindowText), QColor(217, 82, 0));
        m_window->NavBar()->lblBasicMouseLeave(section);
        // Bold belongs to both looks; the underline and the colour are what change.
        QVERIFY(!section->font().underline() && section->font().bold());
        QCOMPARE(section->palette().color(QPalette::WindowText), QColor(Qt::darkBlue));
    }

    void taskListHidesAndComesBackWithItsPicture()
    {
        Open();
        auto* toggle = Control<QLabel>("imgShowTask");
        // Kept before the first click, so that the picture after the second click can be compared
        // with it. The comparison goes through QImage because that compares pixels.
        const QImage first = toggle->pixmap().toImage();
        QTest::mouseClick(toggle, Qt::LeftButton);
        // isHidden() reports the widget's own state, whatever the visibility of its parents.
        QVERIFY(Control("pnlTask")->isHidden());
        QVERIFY(toggle->pixmap().toImage() != first);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!Control("pnlTask")->isHidden());
        QCOMPARE(toggle->pixmap().toImage(), first);
    }

    void tocTaskFlashesAndTogglesTheSwitchBackAndForth()
    {
        Open();
        // The switch is disabled until a source folder is loaded, and a task on a disabled control
        // flashes without ticking it.
        m_window->SourcePage()->LoadSourceFolder(m_dir.path() + u'/');
        // Starting from another section makes the task bring the basic page forward, and puts the
        // marker on a link the task must leave alone.
        ClickLink("lblViewer");
        auto* box = Control<QCheckBox>("chkEnableToc");
        QVERIFY(FlashesWhile(box, [&] { ClickLink("lbltkToc"); }));
        QCOMPARE(CurrentSheet(), QStringLiteral("tbBasic"));
        QVERIFY(box->isChecked());
        QVERIFY(!Control("pnlToc")->isHidden());
        ClickLink("lbltkToc");
        QVERIFY(!box->isChecked());
        // The marker stays with the section link clicked last.
        const QRect marker = m_window->NavBar()->Marker()->geometry();
        QVERIFY(marker.top() >= Control<QLabel>("lblViewer")->geometry().top());
    }

    void taskOnADisabledControlFlashesButDoesNothing()
    {
        Open();
        auto* box = Control<QCheckBox>("chkEnableToc");
        // No folder has been loaded in this window, which is what keeps the switch disabled.
        QVERIFY(!box->isEnabled());
        QVERIFY(FlashesWhile(box, [&] { ClickLink("lbltkToc"); }));
        QVERIFY(!box->isChecked());
    }

    void iconTaskTicksViewerIcon()
    {
        Open();
        ClickLink("lbltkIcon");
        QCOMPARE(CurrentSheet(), QStringLiteral("tbViewer"));
        QVERIFY(Control<QCheckBox>("chkIcon")->isChecked());
        // The button that belongs to the icon becomes usable through the tick, so the task leaves
        // the page ready for choosing a file.
        QVERIFY(Control<QPushButton>("btnIcon")->isEnabled());
        ClickLink("lbltkLogo");
        QVERIFY(Control<QCheckBox>("chkSplash")->isChecked());
    }

    void basicTaskOpensTheFolderPicker()
    {
        Open();
        MakeSite(m_dir.path() + QStringLiteral("/site/"));
        ClickLink("lblAbout");
        // The answer is arranged before the click, because the click is what opens the picker.
        ChooseInNextFileDialog(m_dir.path() + QStringLiteral("/site"));
        ClickLink("lbltkBasic");
        // The folder is chosen without a slash at the end and shown with one: ".../site" becomes
        // ".../site/". The check retries because the picker may be answered after ClickLink() has
        // returned.
        QTRY_COMPARE(Control<QLineEdit>("edtSource")->text(), m_dir.path() + QStringLiteral("/site/"));
        QCOMPARE(CurrentSheet(), QStringLiteral("tbBasic"));
        // Loading the folder also settles the start page, given relative to that folder.
        QCOMPARE(m_window->SourcePage()->GetStartPage(), QStringLiteral("index.html"));
    }

    void newProjectGivesTheNewProjectRecords()
    {
        Open();
        // The pages and NewProjectSettings() each make their own book id and build time, so these
        // two can never be compared directly. They are checked by themselves first, then
        // overwritten with the expected values, which lets the rest of the record be compared byte
        // for byte.
        TeBookSet2 pages = m_window->ProjectSettings();
        const TeBookSet2 expected = NewProjectSettings();
        QCOMPARE(pages.AboutInfo.BookId().size(), 38);
        QCOMPARE(pages.AboutInfo.BookId(), pages.AboutInfo.BookId().toLower());
        // The build time may differ from the clock by less than a minute in either direction.
        QVERIFY(qAbs(pages.AboutInfo.BuildTime().secsTo(QDateTime::currentDateTime())) < 60);
        pages.AboutInfo.SetBookId(expected.AboutInfo.BookId());
        pages.AboutInfo.SetBuildTime(expected.AboutInfo.BuildTime());
        // Comparing the raw bytes covers every field of the record, also those this test does not
        // name.
        QCOMPARE(pages.AboutInfo.Bytes(), expected.AboutInfo.Bytes());
        QCOMPARE(pages.SourceInfo.Bytes(), expected.SourceInfo.Bytes());
        QCOMPARE(pages.ViewerOption.Bytes(), expected.ViewerOption.Bytes());
        QCOMPARE(pages.MenuOption.Bytes(), expected.MenuOption.Bytes());
        QCOMPARE(pages.Global.Bytes(), expected.Global.Bytes());
        QVERIFY(pages.SourceTree.isEmpty());
        // The contents tree travels as a stream in the record, so it is read back into a tree with
        // the contents columns before its entries can be compared.
        std::unique_ptr<TreeModel> toc = NewTocTree();
        ReadTreeStream(pages.TocTree, *toc);
        // A new project has one contents entry, with nothing after the tab that follows its title.
        QCOMPARE(TocLines(*toc), QStringList{QStringLiteral("eBook\t")});
    }

    void projectNamedAtStartIsShown()
    {
        TeBookSet2 settings = NewProjectSettings();
        settings.AboutInfo.SetAuthor(QStringLiteral("A. Writer"));
        settings.MenuOption.SetPrint(true);
        const QString path = m_dir.filePath(QStringLiteral("book.ebp"));
        // The file has to exist before the window is created, because its path is handed over as a
        // start argument.
        SaveProjectToFile(path, settings);
        Open({QStringLiteral("pagewright"), path});
        QCOMPARE(m_window->ProjectFileName(), path);
        QCOMPARE(m_window->ProjectSettings().AboutInfo.Author(), QStringLiteral("A. Writer"));
        // The id comes from the file. A new one made while loading would change the identity of
        // the author's book.
        QCOMPARE(m_window->ProjectSettings().AboutInfo.BookId(), settings.AboutInfo.BookId());
        QVERIFY(m_window->ProjectSettings().MenuOption.Print());
        // The title shows the file name without its folder.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - book.ebp"));
    }

    void debugSwitchIsNoProjectFile()
    {
        // The switch starts with a slash, just as an absolute path does here, so it could be
        // mistaken for a project to open.
        Open({QStringLiteral("pagewright"), QStringLiteral("/DEBUG")});
        QVERIFY(m_window->ProjectFileName().isEmpty());
    }

    void compileWithoutSourceFolderSaysWhy()
    {
        Open();
        QString why;
        // Set up before the compile, which waits in the message box. The handler runs inside that
        // wait, so the local `why` it writes to is still alive, and the text is there once the
        // call returns.
        OnNextModal([&](QWidget* box) {
            why = qobject_cast<QMessageBox*>(box)->text();
            box->close();
        });
        m_window->btnCompileClick();
        QVERIFY2(why.contains(QStringLiteral("source folder")), qPrintable(why));
        // Refusing to start is not counted as a failed compile.
        QVERIFY(!m_window->CompileFailed());
    }

    // The warnings before a compile cancelled: no book, and the status line says so.
    void cancelledWarningsWriteNothingAndSaySo()
    {
        Open();
        const QString site = m_dir.filePath(QStringLiteral("empty/"));  // no page, no start page
        QVERIFY(QDir().mkpath(site));
        m_window->SourcePage()->LoadSourceFolder(site);
        QString warning;
        // Handles a message box as well as any other dialog, so an unexpected one is closed too
        // and the test fails on the name instead of hanging.
        OnNextModal([&](QWidget* modal) {
            warning = modal->objectName();
            auto* box = qobject_cast<QMessageBox*>(modal);
            box ? box->button(QMessageBox::Cancel)->click() : qobject_cast<QDialog*>(modal)->reject();
        });
        // The key goes to the window, so this also runs the shortcut and its action, not just the
        // compile itself.
        QTest::keyClick(m_window.get(), Qt::Key_F9);
        QCOMPARE(warning, QStringLiteral("dlgCompileWarnings"));
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Compile cancelled; nothing was written"));
        QVERIFY(!QFile::exists(m_window->SourcePage()->GetSourceInfo().OutputFile()));
        // A cancel by the author leaves the failure flag unset.
        QVERIFY(!m_window->CompileFailed());
    }

    // A contents entry of a long path that is no page: the warning shows the
    // path whole, wrapped within a box that fits the screen.
    void warningShowsALongPathWhole()
    {
        Open();
        const QString site = m_dir.filePath(QStringLiteral("site/"));
        WriteFile(site + QStringLiteral("index.html"), "<title>Home</title>");
        TfrmSource* page = m_window->SourcePage();
        page->LoadSourceFolder(site);
        page->ChooseStartPage();
        Control<QCheckBox>("chkEnableToc")->setChecked(true);
        // 143 characters in all, with runs of 40 and 60 that offer no place to break at a word. A
        // box that did not wrap inside such a run would grow wide or cut the path.
        const QString path = QStringLiteral("chapters/") + QString(40, u'x') + QStringLiteral("/appendix/")
                             + QString(60, u'y') + QStringLiteral("/figures-and-tables.html");
        // The entry goes below the first node of the contents, and its path is set straight in the
        // tree, so no file of that name is needed on disk.
        TreeNode* entry = TocAddChild(page->TocTree(), page->TocTree().NodeAt(0));
        page->TocTree().SetCell(entry, TocColumn::ResPath, path);
        QString shown;
        QRect area, box;
        OnNextModal([&](QWidget* modal) {
            // Text and rectangles are copied while the box is open, since they are wanted after it
            // has gone. If the findings field is absent, `shown` stays empty and the check below
            // fails, but the box is still cancelled.
            if (auto* findings = modal->findChild<QPlainTextEdit*>(QStringLiteral("txtFindings"))) {
                shown = findings->toPlainText();
                area = QRect(findings->mapTo(modal, QPoint(0, 0)), findings->size());
                box = modal->rect();
            }
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel)->click();
        });
        QTest::keyClick(m_window.get(), Qt::Key_F9);
        QVERIFY2(shown.contains(path), qPrintable(shown));
        // Both rectangles are in the box's own coordinates, so this tells whether the field sticks
        // out of the box.
        QVERIFY(box.contains(area));
        QVERIFY(box.width() <= m_window->screen()->availableGeometry().width());
    }

    // A name that is not UTF-8, a path over 255 bytes and a pipe: one F9
    // shows every file that cannot go in at once, and "Leave These Out and
    // Compile" compiles in that one step.
    void blockingFilesAreShownAtOnceAndLeftOutInOneStep()
    {
        Open();
        const QString site = m_dir.filePath(QStringLiteral("odd/"));
        WriteFile(site + QStringLiteral("index.html"), "<title>Home</title>");
        // The path below the source folder has 100 + 1 + 100 + 1 + 60 + 4 = 266 bytes. Each name
        // in it stays under 255, so the file system accepts what the book does not.
        WriteFile(site + QString(100, u'd') + u'/' + QString(100, u'e') + u'/' + QString(60, u'f')
                      + QStringLiteral(".png"),
                  "png");
        // Made with the system call because the name holds the lone byte E9, which is not valid
        // UTF-8 and would not survive as a QString.
        const int bad = ::open(QByteArray(QFile::encodeName(site) + "caf\xE9.html").constData(), O_CREAT | O_WRONLY,
                               0644);
        QVERIFY(bad >= 0);
        ::close(bad);
        // Opening a pipe for reading blocks until a writer comes, and there is none here. A
        // compile that tried to read it would hang.
        QVERIFY(mkfifo(QFile::encodeName(site + QStringLiteral("pipe")).constData(), 0600) == 0);
        m_window->SourcePage()->LoadSourceFolder(site);
        m_window->SourcePage()->ChooseStartPage();
        m_window->AboutPage()->findChild<QLineEdit*>(QStringLiteral("edtAuthor"))->setText(QStringLiteral("Ada"));

        // `seen` keeps the names of the boxes in the order they came up, so the checks can tell
        // both which box was first and how often it appeared.
        QStringList seen;
        QString listed;
        QTimer answers;
        // F9 may raise several boxes in turn, so a repeating timer answers them instead of a
        // handler for a single one.
        connect(&answers, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("pw_seen").toBool())
                return;
            // The timer fires every 20 ms and may find the same box still open. The mark makes
            // sure a box is counted and answered once.
            box->setProperty("pw_seen", true);
            seen << box->objectName();
            if (box->objectName() == u"dlgBlockingProblems") {
                // The text is read before the click, because the click closes the box.
                listed = box->informativeText();
                box->findChild<QPushButton*>(QStringLiteral("btnLeaveOut"))->click();
            } else {
                // Any other box gets "No" if it has that button and is rejected otherwise, so an
                // unexpected question does not stall the test.
                box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
            }
        });
        answers.start(20);
        // With a viewer to build on, the compile ends with its own box; there
        // is no box between the two while the book is written.
        const bool compiles = QFile::exists(m_window->AppPath() + QStringLiteral("interface.dll"))
                              && QFile::exists(m_window->AppPath() + QStringLiteral("pwstarter"));
        QTest::keyClick(m_window.get(), Qt::Key_F9);
        // Waits for the expected number of boxes and for the last one to be gone: two when the
        // book can be built, one when the viewer files are absent. Checking the count alone could
        // end the wait while a box is still open.
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= (compiles ? 2 : 1) && !QApplication::activeModalWidget(), 20000);
        QCOMPARE(seen.value(0), QStringLiteral("dlgBlockingProblems"));
        // A second box of this name would mean that the choice to leave files out had not covered
        // them all in one step.
        QCOMPARE(seen.count(QStringLiteral("dlgBlockingProblems")), 1);
        QVERIFY2(listed.contains(QStringLiteral("255 bytes")) && listed.contains(QStringLiteral("not valid UTF-8")),
                 qPrintable(listed));
        // The pipe does not count as a blocking file, so the author is not asked about it in this
        // box.
        QVERIFY2(!listed.contains(QStringLiteral("pipe")), qPrintable(listed));
        if (compiles) {
            // After the files are left out, the next box is the one that reports the finished
            // book; no further question comes between.
            QCOMPARE(seen.value(1), QStringLiteral("dlgCompiled"));
            QVERIFY(QFile::exists(m_window->SourcePage()->GetSourceInfo().OutputFile()));
        }
    }

    void aboutBoxShowsTheProduct()
    {
        Open();
        QString caption, product;
        // Both texts are read while the box is open, then Return closes it. The box holds up
        // trigger() until then, so the comparisons below find the strings filled in.
        OnNextModal([&](QWidget* box) {
            caption = box->windowTitle();
            product = box->findChild<QLabel*>(QStringLiteral("lblProductName"))->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        Control<QAction>("N22")->trigger();
        QCOMPARE(caption, QStringLiteral("About Pagewright"));
        QCOMPARE(product, QStringLiteral("Pagewright 2.1"));
    }
};

PW_UI_TEST(MainWindowTest)

}  // namespace pw::test

#include "MainWindowTest.moc"
