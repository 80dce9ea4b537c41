// Project files through the main window: new, open, save, save as, the
// question about unsaved changes, the caption, legacy documents and the
// failures that must not cost the author a project.
#include "UiTestKit.h"

#include "compile/SourceTree.h"
#include "container/BookReader.h"
#include "container/HostStream.h"
#include "container/SettingsImage.h"
#include "container/SigningKey.h"
#include "project/OpenProject.h"
#include "project/ProjectFile.h"
#include "project/TocEditing.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "ui/AboutPage.h"
#include "ui/FormMain.h"
#include "ui/FrmSource.h"
#include "ui/SourceTreeItemModel.h"
#include "ui/ViewerMenuPage.h"
#include "ui/ViewerPage.h"

#include "InstallValues.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace pw::test {

namespace {

using Answer = std::function<void(QWidget*)>;

// Answers the modal dialogs that open while it lives, one answer each, in
// order; a dialog beyond the answers is closed. Every dialog is described in
// Seen(): "file" for a file dialog, "box:<caption>|<text>" for a message box,
// else its object name.
class Modals : public QObject {
public:
    // Watching starts at once, so an object of this class must exist before the call that opens a
    // dialog: such a call does not return until the dialog is answered.
    explicit Modals(std::vector<Answer> answers = {}) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &Modals::Look);
        m_timer.start(20);
    }
    // The list is live and grows while the object exists; copy it if it has to outlast the object.
    const QStringList& Seen() const { return m_seen; }

private:
    // Runs every 20 ms, also inside the event loop of an open dialog. That is how a dialog gets
    // its answer while the code that opened it is still waiting.
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog stays on top for several ticks, and the comparison with m_last keeps it from
        // using up more than one answer.
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        // The message box is tested for first, then the file dialog. Tests compare these strings
        // literally, so a change of format breaks `Question` and the lists of expected dialogs.
        m_seen << (box ? QStringLiteral("box:%1|%2").arg(box->windowTitle(), box->text())
                   : qobject_cast<QFileDialog*>(modal) ? QStringLiteral("file")
                                                       : modal->objectName());
        // Answers are used up by position, whatever kind of dialog appears. With two answers, the
        // third dialog is recorded too and then rejected.
        Answer answer = m_next < m_answers.size()
                            ? m_answers[m_next++]
                            : Answer([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
        // Outside this timer's call, so that a dialog the answer opens is seen too.
        QTimer::singleShot(0, modal, [modal, answer] { answer(modal); });
    }

    std::vector<Answer> m_answers;
    // Index of the next unused answer; it stops at the size of m_answers.
    size_t m_next = 0;
    QStringList m_seen;
    // Becomes null when the dialog is destroyed, so a later dialog that happens to get the same
    // address still counts as new.
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// Chooses `path` in the file dialog; cancels it when empty.
Answer Choose(const QString& path)
{
    // `path` is captured by value, because the answer runs long after Choose has returned.
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Inside an answer a failed check leaves only the answer. The test function itself goes on
        // and has to notice the failure by its own checks.
        QVERIFY(dialog);
        if (path.isEmpty())
            return dialog->reject();
        SelectInFileDialog(dialog, path);
    };
}

// Presses the message box's button.
Answer Press(QMessageBox::StandardButton button)
{
    return [button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Fails when the dialog on top is not a message box or does not offer this button, which
        // usually means that the dialogs came in another order than the test expects.
        QVERIFY(box && box->button(button));
        box->button(button)->click();
    };
}

// The question about unsaved changes as Modals records it: the window caption, a bar and the whole
// text. Rewording the question in the program means changing this constant.
const QString Question = QStringLiteral("box:Pagewright|The project has changed. Do you want to save the changes?");

// Gives the bytes that a project with these settings has on disk. Tests compare them with a saved
// file, which shows every difference in the settings that the format stores.
QByteArray ImageOf(const TeBookSet2& settings)
{
    MemoryHost image;
    WriteProjectImage(image, settings);
    return image.TakeBytes();
}

// Gives an empty array for a file that cannot be opened, so a missing file shows up as a failed
// comparison with the expected bytes.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ProjectTest : public MainWindowFixture {
    Q_OBJECT

    void Open(const QStringList& arguments = {QStringLiteral("pagewright")})
    {
        // The new window is built before the old one is destroyed, so a test may call Open twice
        // to start over. A project named in the arguments is opened without any dialog for
        // choosing it.
        m_window = std::make_unique<TFrmMain>(arguments);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Files made in the temporary folder stay there for later rows and tests, which is why many
    // tests remove their file before they save.
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // What a save would write at this moment, read from the pages and not from the disk.
    QByteArray Image() const { return ImageOf(m_window->ProjectSettings()); }
    // Ends in a slash, so that file names can be appended. The folder itself is made once, in
    // initTestCase.
    QString Site() const { return m_dir.path() + QStringLiteral("/site/"); }

    // Gives every page values of its own, none of them a new project's.
    void FillPages(bool withToc)
    {
        // The folder is loaded before anything else, because the start page is chosen from its
        // files and the later calls work on the loaded tree.
        TfrmSource* source = m_window->SourcePage();
        source->LoadSourceFolder(Site());
        source->ChooseStartPage();
        TreeModel& files = source->SourceTree();
        source->IncludePropertiesEditValueChanged(files.Nodes().back());
        TSourceInfo info;
        info.SetSourceFolder(Site());
        // The output file lies inside the source folder. A path outside it would bring up a
        // further question when the project is opened again, and tests that expect only the file
        // dialog would fail.
        info.SetOutputFile(Site() + QStringLiteral("out/My Book.exe"));
        info.SetCompressLevel(3);
        info.SetEnableToc(true);
        info.SetShowToc(true);
        source->SetSourceInfo(info);
        if (withToc) {
            // After these two calls the first node must have a child:
            // typedTitleIsTakenByEveryCommand edits the title of exactly that node.
            TocInsert(source->TocTree(), nullptr);
            TocInsert(source->TocTree(), nullptr);
        } else {
            // A new project already has contents in its table, so an empty one has to be loaded
            // explicitly.
            source->LoadTocTree({});
        }

        TAboutInfo about;
        // The letter outside ASCII here and the line break in the notes below would show a loss in
        // the text encoding or in the handling of lines.
        about.SetAuthor(QStringLiteral("Zoë Writer"));
        about.SetBookId(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
        about.SetHomePage(QStringLiteral("http://books.example/"));
        about.SetEMail(QStringLiteral("zoe@books.example"));
        about.SetCopyright(QStringLiteral("(c) 2024"));
        about.SetMisc(QStringLiteral("First line\nsecond line"));
        // A fixed time keeps the image the same from one run to the next.
        about.SetBuildTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        m_window->AboutPage()->SetAboutInfo(about);

        const QString icon = Site() + QStringLiteral("book.ico");
        // The icon is a real file inside the source folder, so the path given to the viewer page
        // leads to something that can be loaded.
        WriteFile(icon, IconFileBytes());
        TViewerOption viewer;
        viewer.SetTitle(QStringLiteral("My Book"));
        viewer.SetIconFile(icon);
        viewer.SetSplashFile(Site() + QStringLiteral("splash.bmp"));
        viewer.SetPosX(12);
        viewer.SetPosY(34);
        viewer.SetWinWidth(1024);
        viewer.SetWinHeight(700);
        m_window->ViewerPage()->SetViewerOption(viewer);
        // Several tests later set this option to 1 to make the project differ from its saved file,
        // so the value here must not be 1.
        m_window->ViewerMenuPage()->SetMenuOption(0x01000101);
        source->SetTocOrder(TocOrder::ByLinks);
    }
    // Saves under `path` through Save As.
    void SaveAs(const QString& path)
    {
        // The answer is in place before N4Click, which returns only after the dialog has closed.
        Modals modals({Choose(path)});
        m_window->N4Click();
        // Exactly one dialog is allowed. Neither a failure message nor a question may follow it,
        // so callers remove a file left over under the same name.
        QCOMPARE(modals.Seen(), QStringList{QStringLiteral("file")});
    }
    // Opens `path` through Open, answering whatever `answers` say after the dialog.
    QStringList OpenThroughDialog(const QString& path, std::vector<Answer> answers = {})
    {
        // The file dialog comes first when a project is opened, so its answer goes in front and
        // `answers` starts with the second dialog.
        answers.insert(answers.begin(), Choose(path));
        Modals modals(std::move(answers));
        m_window->btnOpenClick();
        // Returned as a copy, since `modals` ends with this function. Element 0 is the file dialog
        // itself, and what the caller answered starts at element 1.
        return modals.Seen();
    }

private slots:
    void initTestCase() { MakeSite(m_dir.path() + QStringLiteral("/site/")); }
    // Runs after each test, also after a failed one, so no window is left to the next test.
    void cleanup() { m_window.reset(); }

    void everyPageComesBackByteForByte_data()
    {
        QTest::addColumn<bool>("withToc");
        QTest::addColumn<bool>("forWindows");
        QTest::addRow("with a table of contents") << true << false;
        QTest::addRow("with an empty table of contents") << false << false;
        QTest::addRow("a book for Windows") << true << true;
    }
    void everyPageComesBackByteForByte()
    {
        QFETCH(bool, withToc);
        QFETCH(bool, forWindows);
        Open();
        FillPages(withToc);
        // One step down in the list moves from Linux to Windows, the way an author would do it.
        // The check of Platform below proves that the key had this effect.
        if (forWindows)
            QTest::keyClick(m_window->findChild<QComboBox*>(QStringLiteral("cboPlatform")), Qt::Key_Down);
        // The two checks after this make sure that the row really has the table and the platform
        // it is named for, before anything is saved.
        const TeBookSet2 filled = m_window->ProjectSettings();
        QCOMPARE(filled.TocTree.isEmpty(), !withToc);
        QCOMPARE(filled.Platform, forWindows ? BookPlatform::Windows : BookPlatform::Linux);
        const QByteArray before = ImageOf(filled);
        const QString path = Path(QStringLiteral("round.ebp"));
        QFile::remove(path);
        SaveAs(path);
        QCOMPARE(ReadAll(path), before);

        // Without the reset the comparison after opening would prove nothing, as the window would
        // still show the filled pages.
        m_window->ResetProject();
        QVERIFY(Image() != before);
        // The reset project has a table that is not empty. In the row with an empty table, opening
        // therefore has to clear it and not merely leave it alone.
        QVERIFY(!m_window->SourcePage()->GetTocTreeStream().isEmpty());
        // No question comes up here, because a reset project has neither a file name nor a source
        // folder.
        QCOMPARE(OpenThroughDialog(path), QStringList{QStringLiteral("file")});
        QCOMPARE(m_window->ProjectFileName(), path);
        QCOMPARE(Image(), before);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - round.ebp"));
    }

    // The signing key chosen on the basic page is the project's: saved (its
    // path, never the key), shown again when the project is opened, and the
    // book compiled then is signed with it.
    void signingKeyIsSavedReopenedAndSignsTheBook()
    {
        Open();
        // The compile needs both files beside the program. Where they are absent the test is
        // skipped and not failed.
        if (!QFile::exists(m_window->AppPath() + QStringLiteral("interface.dll"))
            || !QFile::exists(m_window->AppPath() + QStringLiteral("pwstarter")))
            QSKIP("the viewer and the starter are not built beside the tests");
        const QString keyFile = Path(QStringLiteral("Kitchen Garden Press.pwkey"));
        WriteKeyPair(NewSigningKey(QStringLiteral("Kitchen Garden Press")), keyFile);
        TfrmSource* source = m_window->SourcePage();
        source->LoadSourceFolder(Site());
        source->ChooseStartPage();
        // Arranged before the click, because the click opens the dialog and waits for it.
        ChooseInNextFileDialog(keyFile);
        QTest::mouseClick(source->findChild<QPushButton*>(QStringLiteral("btnSigningKey")), Qt::LeftButton);
        const QString path = Path(QStringLiteral("signed.ebp"));
        QFile::remove(path);
        SaveAs(path);
        const QByteArray saved = ReadAll(path);
        QVERIFY(saved.contains(keyFile.toUtf8()));
        // value(1) is the second line of the key file. If there were none, it would be an empty
        // array, which every array contains, so the check would fail and not pass by accident.
        QVERIFY(!saved.contains(ReadAll(keyFile).split('\n').value(1)));

        m_window->ResetProject();
        // Shows that the reset cleared the key, so that the path seen after opening can only have
        // come from the file.
        QVERIFY(source->GetSigningKeyFile().isEmpty());
        QCOMPARE(OpenThroughDialog(path), QStringList{QStringLiteral("file")});
        QCOMPARE(source->findChild<QLineEdit*>(QStringLiteral("edtSigningKey"))->text(), keyFile);

        const QString book = source->GetSourceInfo().OutputFile();
        // Removed so that the reader further down cannot be looking at a book from an earlier
        // compile.
        QFile::remove(book);
        // The warnings before it, if any, are passed; the progress window is
        // left to close by itself; the book is not opened after.
        QStringList boxes;
        const Answer compileAnyway = [&boxes](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A dialog that is no message box is left alone but has still used up one answer.
            if (!box)
                return;
            boxes << box->objectName();
            // The button is found by its text. A box without it, such as the one at the end of the
            // compile, gets No.
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == u"Compile Anyway")
                    return button->click();
            }
            box->button(QMessageBox::No)->click();
        };
        // One copy for each dialog that may come, the progress window included. A dialog beyond
        // the fourth would be rejected, which could end the compile early.
        Modals modals({compileAnyway, compileAnyway, compileAnyway, compileAnyway});
        m_window->btnCompileClick();
        // The compile may still be running when the click returns. The wait ends once the final
        // box has been seen and no modal window is left, or fails after 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(boxes.contains(QStringLiteral("dlgCompiled")) && !QApplication::activeModalWidget(),
                                 20000);
        BookReader reader(book, install::BookKey);
        const std::string line = reader.Signature().Line();
        // Only the beginning is compared, since the key is made anew in each run and what stands
        // in the brackets is not known here.
        QVERIFY2(line.starts_with("Signed by Kitchen Garden Press ("), line.c_str());
    }

    void menuAndToolButtonsRunTheProjectCommands()
    {
        Open();
        const QString path = Path(QStringLiteral("by menu.ebp"));
        QFile::remove(path);
        // Three answers for four commands: Save1 must not open a dialog, because N4 before it has
        // given the project a name. The order of the names below matters for that reason.
        Modals modals({Choose(path), Choose(QString()), Choose(QString())});
        for (const char* name : {"N4", "Save1", "Open1", "New1"}) {
            auto* action = m_window->findChild<QAction*>(QString::fromLatin1(name));
            QVERIFY2(action && action->isEnabled(), name);
            action->trigger();
        }
        // Saved under the new name, saved again without a dialog, the open
        // dialog cancelled, and New's folder chooser cancelled.
        QCOMPARE(modals.Seen(), QStringList(3, QStringLiteral("file")));
        // New has reset the project even though its folder chooser was cancelled.
        QVERIFY(m_window->ProjectFileName().isEmpty());
        QVERIFY(QFile::exists(path));
    }

    // A title still in its cell editor when a command reads the trees.
    void typedTitleIsTakenByEveryCommand_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QStringList>("seen");  // the file dialogs and questions
        QTest::addColumn<bool>("saved");
        const QString file = QStringLiteral("file");
        QTest::addRow("save") << QKeyCombination(Qt::CTRL, Qt::Key_S) << QStringList() << true;
        // The compile takes the typed title but leaves the project file as it was, so `saved` is
        // false.
        QTest::addRow("compile") << QKeyCombination(Qt::Key_F9) << QStringList() << false;
        QTest::addRow("new") << QKeyCombination(Qt::CTRL, Qt::Key_N) << QStringList{Question} << false;
        QTest::addRow("open") << QKeyCombination(Qt::CTRL, Qt::Key_O) << QStringList{file, Question} << false;
        QTest::addRow("close") << QKeyCombination(Qt::CTRL, Qt::Key_Q) << QStringList{Question} << false;
    }
    void typedTitleIsTakenByEveryCommand()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(QStringList, seen);
        QFETCH(bool, saved);
        Open();
        FillPages(true);
        const QString path = Path(QStringLiteral("typed.ebp"));
        QFile::remove(path);
        // The saved file equals the window at this point, so the title typed later is the only
        // change that a command can ask about or save.
        SaveAs(path);
        const QString other = Path(QStringLiteral("other.ebp"));
        SaveProjectToFile(other, TeBookSet2());
        m_window->activateWindow();
        // Without an active window the tree would not get the keyboard focus, and neither the
        // editor nor the shortcuts could be reached.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto* toc = m_window->SourcePage()->findChild<QAbstractItemView*>(QStringLiteral("tvlToc"));
        toc->setFocus();
        // Row 0 under row 0, the first child of the first node.
        toc->setCurrentIndex(toc->model()->index(0, 0, toc->model()->index(0, 0)));
        QTest::keyClick(toc, Qt::Key_F2);
        // F2 opens the editor of the cell and moves the focus into it. If that fails, the message
        // of the next check names the class that has the focus instead.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY2(editor, QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        QTest::keyClicks(editor, QStringLiteral("Typed"));

        // The open dialog gets the other project; questions are cancelled.
        const Answer settle = [other](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                return SelectInFileDialog(dialog, other);
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;  // the compile's progress window closes itself
            // Other boxes, such as those of the compile, may have no Cancel button and are
            // rejected.
            QAbstractButton* cancel = box->button(QMessageBox::Cancel);
            cancel ? cancel->click() : box->reject();
        };
        Modals modals({settle, settle, settle});
        // The key goes to the open editor, not to the tree, so the command has to take over the
        // text before it reads the project.
        QTest::keyClick(editor, keys.key(), keys.keyboardModifiers());
        const TreeModel& tree = m_window->SourcePage()->TocTree();
        // The node can still be found in the same place because the questions were cancelled, so
        // New and Open did not replace the project.
        QCOMPARE(tree.Child(tree.NodeAt(0), 0)->Cell(TocColumn::Toc).Text(), QStringLiteral("Typed"));
        QStringList asked = modals.Seen();
        // The compile shows windows of its own, which are not the subject here and are left out of
        // the comparison.
        asked.removeIf([](const QString& seen) { return seen != u"file" && seen != Question; });
        QCOMPARE(asked, seen);
        // The two sides are equal only if the command wrote the title to disk. For New the window
        // has "Typed" and the file has not, so the comparison gives false, as the row says.
        QCOMPARE(ReadAll(path) == Image(), saved);
    }

    void savingTwiceGivesTheSameFileAndAsksNothingOnClose()
    {
        Open();
        FillPages(true);
        const QString path = Path(QStringLiteral("twice.ebp"));
        QFile::remove(path);
        {
            Modals modals({Choose(path)});
            // The first save of an untitled project asks for a name; the second, below, uses that
            // name and opens nothing.
            m_window->btnSaveClick();
            QCOMPARE(modals.Seen(), QStringList{QStringLiteral("file")});
        }
        const QByteArray first = ReadAll(path);
        // Without answers it serves as a watcher: a dialog that did open would be recorded and
        // closed, and the test would fail at its end without hanging.
        Modals none;
        m_window->btnSaveClick();
        QCOMPARE(ReadAll(path), first);
        QVERIFY(m_window->QuerySaveChanges());
        QVERIFY(m_window->close());
        QVERIFY(none.Seen().isEmpty());
    }

    // Undo and Redo sit in the Edit menu, enabled while there is a step to
    // take; a new or an opened project starts with none.
    void newAndOpenLeaveNothingToUndo_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addRow("new") << QKeyCombination(Qt::CTRL, Qt::Key_N);
        QTest::addRow("open") << QKeyCombination(Qt::CTRL, Qt::Key_O);
    }
    void newAndOpenLeaveNothingToUndo()
    {
        QFETCH(QKeyCombination, keys);
        Open();
        const QString path = Path(QStringLiteral("undo.ebp"));
        QFile::remove(path);
        m_window->SourcePage()->LoadSourceFolder(Site());
        SaveAs(path);
        auto* undo = Control<QAction>("Undo1");
        auto* redo = Control<QAction>("Redo1");
        // Compares the whole menu, so a further entry in it has to be added here.
        QCOMPARE(Control<QMenu>("Edit1")->actions(), (QList<QAction*>{undo, redo}));
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());

        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const TfrmSource* source = m_window->SourcePage();
        // A step read back is a new tree: its nodes are looked up anew.
        const auto notes = [source] {
            return source->SourceTree().FindNode(
                [](const TreeNode& node) { return node.Cell(SourceColumn::Source).Text() == u"notes.txt"; });
        };
        // The value before any key is pressed, to which the later states are compared.
        const bool included = notes()->Cell(SourceColumn::Include).IsTrue();
        auto* tree = Control<QAbstractItemView>("tvlSource");
        tree->setFocus();
        tree->setCurrentIndex(
            source->SourceItems().IndexOf(notes(), source->SourceTree().ColumnIndex(SourceColumn::Include)));
        // Two presses make two steps. If the file was included, the first turns that off and the
        // second on again. One undo then shows it off, with one step left to undo and one to redo.
        QTest::keyClick(tree, Qt::Key_Space);
        QTest::keyClick(tree, Qt::Key_Space);
        QTRY_VERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(notes()->Cell(SourceColumn::Include).IsTrue(), !included);
        QVERIFY(undo->isEnabled() && redo->isEnabled());

        // The question about the changes declined; Open takes the saved
        // project, New's folder chooser is cancelled.
        const bool opening = keys.key() == Qt::Key_O;
        // Open shows its file dialog before the question, New asks first and then offers the
        // folder. The answers follow that order, because they are used up by position.
        Modals modals(opening ? std::vector<Answer>{Choose(path), Press(QMessageBox::No)}
                              : std::vector<Answer>{Press(QMessageBox::No), Choose(QString())});
        QTest::keyClick(tree, keys.key(), keys.keyboardModifiers());
        QVERIFY(modals.Seen().contains(Question));
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    }

    void untitledWithoutSourceFolderIsNeverQuestioned()
    {
        Open();
        TAboutInfo about = m_window->AboutPage()->GetAboutInfo();
        // The project has now been edited, but it has neither a file name nor a source folder, and
        // that combination counts as nothing to save.
        about.SetAuthor(QStringLiteral("edited"));
        m_window->AboutPage()->SetAboutInfo(about);
        Modals none;
        QVERIFY(m_window->QuerySaveChanges());
        QVERIFY(m_window->close());
        QVERIFY(none.Seen().isEmpty());
    }

    void questionIsAQuestionWithYesAsDefault()
    {
        Open();
        m_window->SourcePage()->LoadSourceFolder(Site());
        bool shown = false;
        // The properties have to be read while the box is open, so the checks are in the answer.
        // The box and its buttons may be gone once the call has returned.
        Modals modals({[&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->icon(), QMessageBox::Question);
            QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
            QCOMPARE(box->parentWidget(), m_window.get());
            // Set after the checks, so it stays false when one of them fails or when the box never
            // came.
            shown = true;
            box->button(QMessageBox::Cancel)->click();
        }});
        QVERIFY(!m_window->QuerySaveChanges());
        QVERIFY(shown);
        QCOMPARE(modals.Seen(), QStringList{Question});
    }

    void changedTitledProjectIsQuestioned_data()
    {
        QTest::addColumn<int>("button");
        // What QuerySaveChanges returns: true lets the caller go on to close or replace the
        // project, false stops it.
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("saved");
        QTest::addRow("cancel") << int(QMessageBox::Cancel) << false << false;
        // No gives up the changes and goes on, with the file left as it was.
        QTest::addRow("no") << int(QMessageBox::No) << true << false;
        QTest::addRow("yes") << int(QMessageBox::Yes) << true << true;
    }
    void changedTitledProjectIsQuestioned()
    {
        QFETCH(int, button);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        Open();
        FillPages(true);
        const QString path = Path(QStringLiteral("changed.ebp"));
        QFile::remove(path);
        SaveAs(path);
        const QByteArray old = ReadAll(path);
        // Differs from the value set by FillPages, so the project no longer matches its file.
        m_window->ViewerMenuPage()->SetMenuOption(1);
        const QByteArray edited = Image();

        Modals modals({Press(QMessageBox::StandardButton(button))});
        QCOMPARE(m_window->QuerySaveChanges(), goesOn);
        QCOMPARE(modals.Seen(), QStringList{Question});
        QCOMPARE(ReadAll(path), saved ? edited : old);
    }

    void yesWithTheSaveDialogCancelledSavesNothingAndGoesOn()
    {
        Open();
        // A loaded source folder is enough for an untitled project to be asked about.
        m_window->SourcePage()->LoadSourceFolder(Site());
        const QStringList before = QDir(m_dir.path()).entryList();
        Modals modals({Press(QMessageBox::Yes), Choose(QString())});
        // Cancelling the file dialog after Yes still counts as going on. Only Cancel on the
        // question itself, or a save that fails, gives false.
        QVERIFY(m_window->QuerySaveChanges());
        QCOMPARE(modals.Seen(), (QStringList{Question, QStringLiteral("file")}));
        QVERIFY(m_window->ProjectFileName().isEmpty());
        // The same names in the folder as before show that no file was made under any name.
        QCOMPARE(QDir(m_dir.path()).entryList(), before);
    }

    void yesOnAnUntitledProjectSavesUnderTheChosenName()
    {
        Open();
        m_window->SourcePage()->LoadSourceFolder(Site());
        const QString path = Path(QStringLiteral("chosen.ebp"));
        QFile::remove(path);
        // The name is given without an extension, and the save adds it: "chosen" becomes
        // "chosen.ebp".
        Modals modals({Press(QMessageBox::Yes), Choose(Path(QStringLiteral("chosen")))});
        QVERIFY(m_window->QuerySaveChanges());
        QCOMPARE(m_window->ProjectFileName(), path);
        QCOMPARE(ReadAll(path), Image());
    }

    void closingWaitsForTheAnswer()
    {
        Open();
        m_window->SourcePage()->LoadSourceFolder(Site());
        {
            // In a block of its own, so that this watcher is gone before the next one starts. Two
            // at once would both react to the same dialog.
            Modals modals({Press(QMessageBox::Cancel)});
            QVERIFY(!m_window->close());
            QVERIFY(m_window->isVisible());
        }
        Modals modals({Press(QMessageBox::No)});
        QVERIFY(m_window->close());
        QCOMPARE(modals.Seen(), QStringList{Question});
    }

    void deletedProjectFileStillCountsAsChanged()
    {
        Open();
        FillPages(false);
        const QString path = Path(QStringLiteral("deleted.ebp"));
        QFile::remove(path);
        SaveAs(path);
        // The pages have not been touched since the save; only the missing file makes the project
        // count as changed.
        QVERIFY(QFile::remove(path));
        Modals modals({Press(QMessageBox::Yes)});
        QVERIFY(m_window->QuerySaveChanges());
        QCOMPARE(modals.Seen(), QStringList{Question});
        // Yes writes the file again under its old name, without asking for one.
        QCOMPARE(ReadAll(path), Image());
    }

    void newAsksFirstThenResetsAndOffersTheFolder()
    {
        Open();
        FillPages(true);
        {
            Modals modals({Press(QMessageBox::Cancel)});
            m_window->btnNewClick();
            QCOMPARE(modals.Seen(), QStringList{Question});
            // After Cancel the old project is still there, and the folder was not offered.
            QCOMPARE(m_window->SourcePage()->GetSourceInfo().SourceFolder(), Site());
        }
        Modals modals({Press(QMessageBox::No), Choose(QString())});
        m_window->btnNewClick();
        QCOMPARE(modals.Seen(), (QStringList{Question, QStringLiteral("file")}));
        // The reset comes before the folder chooser and is not taken back when the chooser is
        // cancelled.
        QVERIFY(m_window->SourcePage()->GetSourceInfo().SourceFolder().isEmpty());
        QVERIFY(m_window->ProjectFileName().isEmpty());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - Untitled"));
    }

    void openAsksOnlyAfterAFileIsChosen()
    {
        Open();
        FillPages(true);
        const QByteArray filled = Image();
        // Cancelling the file dialog ends the command before the question, although the project
        // has unsaved changes.
        QCOMPARE(OpenThroughDialog(QString()), QStringList{QStringLiteral("file")});
        QCOMPARE(Image(), filled);
        const QString other = Path(QStringLiteral("other.ebp"));
        SaveProjectToFile(other, TeBookSet2());
        // The question comes after the choice, and Cancel keeps the filled pages: the chosen file
        // must not have been loaded before the answer.
        QCOMPARE(OpenThroughDialog(other, {Press(QMessageBox::Cancel)}),
                 (QStringList{QStringLiteral("file"), Question}));
        QCOMPARE(Image(), filled);
    }

    void captionNamesTheProjectFile()
    {
        Open();
        // A window that has just started shows the program name alone; "Untitled" appears with the
        // first update of the caption.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright"));
        m_window->UpdateCaption();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - Untitled"));
        SaveAs(Path(QStringLiteral("Report.ebp")));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - Report.ebp"));
        QDir().mkpath(Path(QStringLiteral("any")));
        SaveAs(Path(QStringLiteral("any/DEFAULT.EBP")));
        QCOMPARE(m_window->ProjectFileName(), Path(QStringLiteral("any/DEFAULT.EBP")));
        // A project file named DEFAULT.EBP becomes the current project but leaves the caption as
        // it was, so the name of the previous file is still shown.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - Report.ebp"));
    }

    void unreadableFileLeavesANewUntitledProject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("19 bytes") << QByteArray(19, 'x');
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("not a container") << QByteArray(300, '\x07');
        // The inner element is never closed, so the text starts like a legacy document but cannot
        // be parsed as one.
        QTest::addRow("broken legacy document") << QByteArray("<ebook><user_settings></ebook>      ");
    }
    void unreadableFileLeavesANewUntitledProject()
    {
        QFETCH(QByteArray, bytes);
        Open();
        FillPages(true);
        const QString path = Path(QStringLiteral("bad.ebp"));
        WriteFile(path, bytes);
        // Two answers for three dialogs: the file, the question about the filled pages and then
        // the failure message, which is past the answers and is closed.
        const QStringList seen = OpenThroughDialog(path, {Press(QMessageBox::No)});
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[1], Question);
        QVERIFY2(seen[2].startsWith(QStringLiteral("box:Pagewright|")) && seen[2].contains(path), qPrintable(seen[2]));
        QVERIFY(m_window->ProjectFileName().isEmpty());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - Untitled"));
        // The filled project has gone too. Once the question is answered with No, a file that
        // cannot be read leaves an empty project and not the old one.
        QVERIFY(m_window->SourcePage()->GetSourceInfo().SourceFolder().isEmpty());

        // A later save asks for a name instead of overwriting the bad file.
        Modals modals({Choose(QString())});
        m_window->btnSaveClick();
        QCOMPARE(modals.Seen(), QStringList{QStringLiteral("file")});
        QCOMPARE(ReadAll(path), bytes);
    }

    void unreadableFileNamedAtStartLeavesANewUntitledProject()
    {
        const QString path = Path(QStringLiteral("start.ebp"));
        WriteFile(path, QByteArray(19, 'x'));
        // Created before the window, because the project named in the arguments may be read, and
        // its failure reported, before Open returns.
        Modals modals;
        Open({QStringLiteral("pagewright"), path});
        // Waits for the message, which may also come only after the window is shown.
        QTRY_COMPARE(modals.Seen().size(), 1);
        QVERIFY(modals.Seen()[0].contains(path));
        QVERIFY(m_window->ProjectFileName().isEmpty());
    }

    void legacyDocumentIsConvertedRescannedAndSavedAsAContainer()
    {
        const QString path = Path(QStringLiteral("legacy.ebp"));
        // The folder and the output path are put in at run time, so they name the real test site.
        // The output lies inside it, and opening therefore asks nothing.
        WriteFile(path, "<ebook>\r\n <user_settings>\r\n  <about>\r\n   <author>Zo\xC3\xAB Author</author>\r\n"
                        "   <web_page>http://books.example/</web_page>\r\n   <email>zoe@books.example</email>\r\n"
                        "   <copy_right>(c) 2006</copy_right>\r\n   <misc>Notes</misc>\r\n"
                        "   <make_time>38765,5</make_time>\r\n  </about>\r\n"
                        "  <ebookid>{0f8fad5b-d9cb-469f-a165-70867728950e}</ebookid>\r\n"
                        "  <home_dir>" + Site().toUtf8() + "</home_dir>\r\n  <home_page>index.html</home_page>\r\n"
                        "  <output_dir>" + Site().toUtf8() + "book.exe</output_dir>\r\n"
                        "  <compresstype>1</compresstype>\r\n  <skin>\r\n   <title>Old Book</title>\r\n"
                        "   <icon></icon>\r\n   <splash></splash>\r\n   <windowstyle>center</windowstyle>\r\n"
                        "   <width>640</width>\r\n   <height>480</height>\r\n   <left>10</left>\r\n"
                        "   <top>20</top>\r\n  </skin>\r\n </user_settings>\r\n <security>\r\n  <global>\r\n"
                        "   <print_allow>true</print_allow>\r\n   <copy_allow>false</copy_allow>\r\n"
                        "   <source_access>false</source_access>\r\n  </global>\r\n </security>\r\n</ebook>\r\n");
        Open();
        QCOMPARE(OpenThroughDialog(path), QStringList{QStringLiteral("file")});
        QCOMPARE(m_window->ProjectFileName(), path);
        const TeBookSet2 shown = m_window->ProjectSettings();
        QCOMPARE(shown.AboutInfo.Author(), QStringLiteral("Zoë Author"));
        QCOMPARE(shown.ViewerOption.Title(), QStringLiteral("Old Book"));
        QVERIFY(shown.MenuOption.Print());
        QCOMPARE(shown.SourceInfo.SourceFolder(), Site());
        // The document holds the folder but no list of files, so nodes in the tree can only come
        // from reading the folder itself.
        QVERIFY(m_window->SourcePage()->SourceTree().NodeCount() > 0);
        // Taken from the home_page element and found again among the files just read.
        QCOMPARE(m_window->SourcePage()->GetStartPage(), QStringLiteral("index.html"));

        // Not saved yet, it counts as changed; saving replaces the document.
        {
            Modals modals({Press(QMessageBox::Cancel)});
            QVERIFY(!m_window->QuerySaveChanges());
        }
        Modals none;
        m_window->btnSaveClick();
        // The project already has a name, so saving overwrites the legacy document without a
        // dialog.
        QVERIFY(none.Seen().isEmpty());
        QVERIFY(!ReadAll(path).startsWith("<ebook"));
        QCOMPARE(ReadAll(path), Image());
        // Reading the file back shows that it is now taken for a container, so the next opening
        // needs no conversion.
        QVERIFY(!OpenProjectSettings(path).WasLegacy);
        QVERIFY(m_window->QuerySaveChanges());
    }

    void readOnlyProjectOpensAndRefusesToBeSaved()
    {
        Open();
        FillPages(true);
        const QString path = Path(QStringLiteral("readonly.ebp"));
        QFile::remove(path);
        SaveAs(path);
        const QByteArray saved = ReadAll(path);
        // Takes away the permission to write but keeps the one to read, so opening must succeed
        // and only saving must fail.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        m_window->ResetProject();
        QCOMPARE(OpenThroughDialog(path), QStringList{QStringLiteral("file")});
        QCOMPARE(Image(), saved);

        // Makes a change, so there is something that the refused save would have written.
        m_window->ViewerMenuPage()->SetMenuOption(1);
        Modals modals;
        m_window->btnSaveClick();
        QCOMPARE(modals.Seen().size(), 1);
        QVERIFY2(modals.Seen()[0].contains(QStringLiteral("read-only")), qPrintable(modals.Seen()[0]));
        QCOMPARE(ReadAll(path), saved);
        // A refused save keeps the project under its name, and the changes stay in the window.
        QCOMPARE(m_window->ProjectFileName(), path);
        // Given back so that a later run of the code can remove or replace the file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void projectReachingOutsideItsFolderOpensOnlyWhenAllowed()
    {
        Open();
        TeBookSet2 settings = m_window->ProjectSettings();
        settings.SourceInfo.SetSourceFolder(Site());
        // The source folder is "site" and this path lies in "elsewhere" beside it, so it is
        // outside the folder the project calls its own.
        settings.SourceInfo.SetOutputFile(Path(QStringLiteral("elsewhere/book.exe")));
        const QString path = Path(QStringLiteral("foreign.ebp"));
        // Written directly and not through the window's save. A project saved by the window counts
        // as the author's own and would open without the question tested here.
        SaveProjectToFile(path, settings);
        const QStringList refused = OpenThroughDialog(path, {Press(QMessageBox::No)});
        // The file dialog and the question about the outside path. The window has no source folder
        // yet, so nothing is asked about unsaved changes.
        QCOMPARE(refused.size(), 2);
        QVERIFY2(refused[1].contains(Path(QStringLiteral("elsewhere/book.exe"))), qPrintable(refused[1]));
        QVERIFY(m_window->ProjectFileName().isEmpty());
        QVERIFY(m_window->SourcePage()->GetSourceInfo().SourceFolder().isEmpty());

        // No leaves the author's work in the window as it was.
        FillPages(true);
        const QByteArray before = Image();
        // The first No gives up the changes, the second refuses the project. As the image stays
        // the same, the old pages may be dropped only after both answers.
        const QStringList declined = OpenThroughDialog(path, {Press(QMessageBox::No), Press(QMessageBox::No)});
        QCOMPARE(declined.size(), 3);
        QCOMPARE(declined[1], Question);
        QCOMPARE(Image(), before);
        QVERIFY(m_window->ProjectFileName().isEmpty());

        // The author's unsaved work is questioned first, then the project.
        QCOMPARE(OpenThroughDialog(path, {Press(QMessageBox::No), Press(QMessageBox::Yes)}).size(), 3);
        QCOMPARE(m_window->ProjectFileName(), path);
        QCOMPARE(m_window->SourcePage()->GetSourceInfo().SourceFolder(), Site());
    }

    // The author's own project, saved here with an icon from elsewhere, opens
    // again without a question, from the menu and from the command line; a
    // copy of it somewhere else is a project from elsewhere and still asks.
    void ownProjectWithOutsideFilesOpensWithoutAQuestion()
    {
        Open();
        FillPages(false);
        // The folder "art" lies beside the site and not in it.
        const QString icon = Path(QStringLiteral("art/own.ico"));
        WriteFile(icon, IconFileBytes());
        TViewerOption viewer = m_window->ViewerPage()->GetViewerOption();
        viewer.SetIconFile(icon);
        viewer.SetNoIcon(false);
        m_window->ViewerPage()->SetViewerOption(viewer);
        const QString path = Path(QStringLiteral("own.ebp"));
        SaveAs(path);
        // Makes sure of the premise: the saved project does name a file outside its folder, so the
        // silence that follows is not for lack of one.
        QVERIFY(PathsOutsideSourceFolder(OpenProjectSettings(path).Settings).contains(icon));

        // A new window, so what marks the project as the author's own cannot have been kept in the
        // old one.
        Open();
        QCOMPARE(OpenThroughDialog(path), QStringList{QStringLiteral("file")});
        QCOMPARE(m_window->ProjectFileName(), path);
        {
            Modals none;
            Open({QStringLiteral("pagewright"), path});
            QCOMPARE(m_window->ProjectFileName(), path);
            QVERIFY(none.Seen().isEmpty());
        }

        // The bytes are the same and only the place differs, so being the author's own goes with
        // the file's path and not with its content.
        const QString copy = Path(QStringLiteral("from-a-friend.ebp"));
        QVERIFY(QFile::copy(path, copy));
        // Has to be watching before the window is made, since the question may come up during the
        // start.
        Modals refused({Press(QMessageBox::No)});
        Open({QStringLiteral("pagewright"), copy});
        QTRY_COMPARE(refused.Seen().size(), 1);
        QVERIFY2(refused.Seen()[0].contains(icon), qPrintable(refused.Seen()[0]));
        QVERIFY(m_window->ProjectFileName().isEmpty());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - Untitled"));
    }

    void bookOpensForReadingOnlyAndSavesAsAProject()
    {
        Open();
        FillPages(true);
        // Stands for the program at the front of a book; the project image is written into the
        // same bytes, and opening must find it there.
        MemoryHost host(QByteArray("#!a viewer program\n"));
        WriteProjectImage(host, m_window->ProjectSettings());
        const QString book = Path(QStringLiteral("book.exe"));
        WriteFile(book, host.Bytes());
        m_window->ResetProject();
        QCOMPARE(OpenThroughDialog(book), QStringList{QStringLiteral("file")});
        // The book is the current file, yet the saves below ask for another name and never write
        // to it.
        QCOMPARE(m_window->ProjectFileName(), book);

        {
            Modals modals({Choose(QString())});
            m_window->btnSaveClick();
            QCOMPARE(modals.Seen(), QStringList{QStringLiteral("file")});
        }
        {
            Modals modals({Press(QMessageBox::Yes), Choose(QString())});
            // The question comes although nothing was edited. As with any untitled project,
            // cancelling the file dialog after Yes goes on.
            QVERIFY(m_window->QuerySaveChanges());
            QCOMPARE(modals.Seen(), (QStringList{Question, QStringLiteral("file")}));
        }
        // Checked after both cancelled saves, and once more at the end after the real one.
        QCOMPARE(ReadAll(book), host.Bytes());
        const QString project = Path(QStringLiteral("from book.ebp"));
        QFile::remove(project);
        {
            Modals modals({Choose(project)});
            m_window->btnSaveClick();
        }
        QCOMPARE(m_window->ProjectFileName(), project);
        QCOMPARE(ReadAll(project), Image());
        QCOMPARE(ReadAll(book), host.Bytes());
    }

    void failedSaveAsKeepsTheOldNameAndTheChanges()
    {
        Open();
        FillPages(true);
        const QString path = Path(QStringLiteral("kept.ebp"));
        QFile::remove(path);
        SaveAs(path);
        const QByteArray saved = ReadAll(path);
        m_window->ViewerMenuPage()->SetMenuOption(1);

        // A folder that vanished after the dialog closed.
        const QString gone = Path(QStringLiteral("gone"));
        QDir().mkpath(gone);
        {
            // Written out here because the folder must vanish between naming the file and
            // accepting the dialog, which SelectInFileDialog leaves no room for.
            Modals modals({[gone](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(gone + QStringLiteral("/new.ebp"));
                QDir(gone).removeRecursively();
                // accept is protected in QFileDialog, so it is called by name.
                QMetaObject::invokeMethod(dialog, "accept");
            }});
            m_window->N4Click();
            // The file dialog and then the failure message, which has no answer left and is
            // closed.
            QCOMPARE(modals.Seen().size(), 2);
            QVERIFY2(modals.Seen()[1].contains(QStringLiteral("new.ebp")), qPrintable(modals.Seen()[1]));
        }
        QCOMPARE(m_window->ProjectFileName(), path);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Pagewright - kept.ebp"));
        QCOMPARE(ReadAll(path), saved);

        // The failed save must not have marked the project as saved, so the question still comes.
        Modals question({Press(QMessageBox::Cancel)});
        QVERIFY(!m_window->QuerySaveChanges());
        QCOMPARE(question.Seen(), QStringList{Question});
    }

    void failedSaveAfterYesKeepsTheWindowOpen()
    {
        Open();
        FillPages(true);
        const QString path = Path(QStringLiteral("locked.ebp"));
        QFile::remove(path);
        SaveAs(path);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        m_window->ViewerMenuPage()->SetMenuOption(1);
        Modals modals({Press(QMessageBox::Yes)});
        // Yes alone does not close the window: the save behind it has to succeed, or the changes
        // would be lost with the window.
        QVERIFY(!m_window->close());
        // The question first, then the message that the file is read-only.
        QCOMPARE(modals.Seen().size(), 2);
        QVERIFY(modals.Seen()[1].contains(QStringLiteral("read-only")));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

PW_UI_TEST(ProjectTest)

}  // namespace pw::test

#include "ProjectTest.moc"
