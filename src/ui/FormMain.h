// TFrmMain: the main window: menu and tool bar, the navigation bar and the
// page host with the four settings pages.
#pragma once

#include "container/SettingsImage.h"
#include "project/OpenProject.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <memory>

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace pw {

class TCheckCommand;
struct CompileJob;
class TCompileCommand;
class TDefaultLang;
class TfrmAbout;
class TfrmLeftBar;
class TfrmSource;
class TfrmViewer;
class TfrmViewerMenu;
class TThreadCheckNewVersion;

// Owns the pages, which are the project: settings are read from them and
// given back to them. Its actions are named as the menu items ("N22",
// "Compile1", ...) and its tool buttons as "btnNew", "btnCompile", ...
// GUI thread only.
class TFrmMain final : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` is the full command line (program first).
    explicit TFrmMain(QStringList arguments, QWidget* parent = nullptr);
    ~TFrmMain() override;

    TfrmSource* SourcePage() const { return m_frmSource; }
    TfrmLeftBar* NavBar() const { return m_frmLeftBar; }
    TfrmAbout* AboutPage() const { return m_frmAbout; }
    TfrmViewer* ViewerPage() const { return m_frmViewer; }
    TfrmViewerMenu* ViewerMenuPage() const { return m_frmViewerMenu; }
    QStackedWidget* PageHost() const { return m_pgcMain; }
    const TDefaultLang& Messages() const { return *m_messages; }
    // The program's folder, ending in "/".
    const QString& AppPath() const { return m_appPath; }
    const QString& ProjectFileName() const { return m_projectFileName; }
    bool CompileFailed() const { return m_compileFailed; }
    TCheckCommand& CheckCommand() const { return *m_check; }

    // The settings image as the pages give it out now, with the Global record;
    // an open cell editor's text is put into its tree first.
    TeBookSet2 ProjectSettings() const;
    // A new, untitled project on the basic settings page.
    void ResetProject();
    // Shows the opened project's settings in the pages (a legacy document
    // converted, its file tree rescanned). A book opens for reading only:
    // saving it asks for a project file.
    void LoadProject(OpenedProject opened);
    // Writes the pages' settings image as the file at `path`, whole or not at
    // all. Throws Error when it cannot be written.
    void SaveProjectToFile(const QString& path);
    // Asks the author to save unsaved changes when there are any. True when
    // the caller may go on (nothing to save, saved, declined, or the save
    // dialog cancelled), false when the author cancelled or saving failed.
    bool QuerySaveChanges();
    // The caption from the project file name.
    void UpdateCaption();
    // Makes the form a borderless child filling `host`.
    static void EmbedPage(QWidget* page, QWidget* host);
    // The address the update check asks when the window is first shown;
    // UpdateRequestAddress() unless set before that.
    void SetUpdateAddress(const QString& address) { m_updateAddress = address; }

public slots:
    // A section link of the navigation bar: shows its settings page.
    void NavigateToSection(QLabel* sender);
    // A task link of the navigation bar: shows its page and focuses the control the task starts at.
    void RunTask(QLabel* sender);
    // File > Compile and its tool button: builds the book from the pages on a
    // worker behind the progress window; asks whether to open it when
    // written. Waits first for a compile that is still stopping after "Cancel".
    void btnCompileClick();
    // File > Exit: closes the window, asking first to save unsaved changes.
    void N6Click();
    // Tools > Check New Version on Startup: keeps the menu item's state for the next start.
    void N9Click();
    // Help > Help Topics: starts the help book, which is a program of its own.
    void N19Click();
    // Help > Send eMail To Support: a new mail to the support address.
    void N20Click();
    // Help > Pagewright Home Page: the product's home page in the browser.
    void PagewrightHomePage1Click();
    // Help > About: the program's about box.
    void N22Click();
    // These four show a failure in a message box.
    // File > New and its tool button: asks to save changes, then a new project from a chosen source folder.
    void btnNewClick();
    // File > Open and its tool button: a chosen project file or book, after asking to save changes.
    void btnOpenClick();
    // File > Save and its tool button: saves the project, asking for a file when it has none or is a book.
    void btnSaveClick();
    // File > Save As: saves the project under a chosen name, which then names it.
    void N4Click();
    // A click on the tool bar itself: writes the language template, in the
    // language template mode only.
    void suiToolBar1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A project file or a folder dropped on the window opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void StartVersionCheck();
    QAction* NewAction(const char* name, const QString& text, const QString& icon, const QKeySequence& keys);
    void FillRecentProjects();
    // Opens `path` after the question about unsaved changes: a project file,
    // or a folder as the source folder of a new project.
    void OpenDropped(const QString& path);
    // The window's size, state, splitter and column widths between sessions.
    void RestoreLayout();
    void SaveLayout() const;
    void ConnectProjectActions();
    void FormCloseQuery(QCloseEvent* event);
    // Reads `path` and, unless the author declines a project that reaches
    // outside (the window then stays as it was), resets the pages and shows
    // it; after a failure the project is a new, untitled one and the failure
    // is shown.
    void OpenProject(const QString& path);
    // Saves to `path`, which then names the project; shows a failure and
    // answers false, the project name unchanged.
    bool SaveProjectAs(const QString& path);
    // The chosen project file, empty when the dialog was cancelled.
    QString ChooseProjectFile(QFileDialog::AcceptMode mode);
    // Where Save writes: the project file, or a chosen one for an untitled
    // project or a book; empty when the dialog was cancelled.
    QString SavePath();
    // Lists what the project at `path` reaches outside its source folder and
    // asks whether to open it ("ReachOutsideBox"); true when nothing lies
    // outside, or only what this user saved it with (see TrustProject).
    bool AcceptReachOutside(const QString& path, const TeBookSet2& settings);
    QMessageBox::StandardButton AskSaveChanges();
    // Shows what would keep the book from working; true when there is
    // nothing or the author compiles anyway.
    bool BookCanWork(const CompileJob& job);
    // Shows every file and folder the compile cannot pack ("dlgBlockingProblems")
    // with "Leave These Out and Compile" ("btnLeaveOut"); answers whether to
    // compile, the job then leaving them out.
    bool LeaveOutBlockingProblems(CompileJob& job);
    // Converts the author's icon picture into the job; false after showing
    // why it cannot be read.
    bool TakeIconPicture(CompileJob& job);

    QStringList m_arguments;
    QString m_appPath, m_tempDir, m_projectFileName;
    TGlobalInfo m_global;
    bool m_compileFailed = false;
    bool m_shown = false;
    bool m_projectReadOnly = false;  // a book opened as a project
    std::unique_ptr<TDefaultLang> m_messages;
    std::unique_ptr<TeBookSet2> m_bookSet;

    TfrmSource* m_frmSource = nullptr;
    TfrmLeftBar* m_frmLeftBar = nullptr;
    TfrmAbout* m_frmAbout = nullptr;
    TfrmViewer* m_frmViewer = nullptr;
    TfrmViewerMenu* m_frmViewerMenu = nullptr;
    QStackedWidget* m_pgcMain = nullptr;
    QWidget *m_tbBasic = nullptr, *m_tbAbout = nullptr, *m_tbViewer = nullptr, *m_tbMenu = nullptr;
    QWidget* m_pnlNav = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_mnuRecent = nullptr;
    QAction *m_actNew, *m_actOpen, *m_actSave, *m_actSaveAs, *m_actCompile, *m_actExit, *m_actCheckVersion, *m_actHelp,
        *m_actMail, *m_actHomePage, *m_actAbout, *m_actLanguage;

    // Both wait for their threads when destroyed, before the messages go.
    QString m_updateAddress;
    std::unique_ptr<TCompileCommand> m_compile;
    TCheckCommand* m_check = nullptr;  // owned by the window
    std::unique_ptr<TThreadCheckNewVersion> m_versionCheck;
};

}  // namespace pw
