// The main window: menu and tool bar, the navigation bar and the page host
// with the four settings pages.
#pragma once

#include "container/SettingsImage.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <memory>

class QAction;
class QCloseEvent;
class QLabel;
class QStackedWidget;
class QToolBar;

namespace pw {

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

    // The settings image as the pages give it out now, with the Global record.
    TeBookSet2 ProjectSettings() const;
    // A new, untitled project on the basic settings page.
    void ResetProject();
    // Shows the project file's settings in the pages (a legacy document
    // converted, its file tree rescanned). A project that reaches outside its
    // source folder is shown only when the author agrees, after a list of
    // what lies outside; otherwise the project is a new one. A book opens for
    // reading only: saving it asks for a project file. Throws Error when it
    // cannot be read; the pages then show what was read up to the failure.
    void LoadProject(const QString& path);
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
    void NavigateToSection(QLabel* sender);
    void RunTask(QLabel* sender);
    // Builds the book from the pages on a worker behind the progress window;
    // asks whether to open it when written. Waits first for a compile that
    // is still stopping after "Cancel".
    void btnCompileClick();
    void N6Click();
    void N9Click();
    void N19Click();
    void N20Click();
    void PagewrightHomePage1Click();
    void N22Click();
    // New, open, save and save under a new name; failures are shown in a
    // message box.
    void btnNewClick();
    void btnOpenClick();
    void btnSaveClick();
    void N4Click();
    // A click on the tool bar itself: the language template mode.
    void suiToolBar1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void StartVersionCheck();
    QAction* NewAction(const char* name, const QString& text, const QString& icon, const QKeySequence& keys);
    void ConnectProjectActions();
    void FormCloseQuery(QCloseEvent* event);
    // Resets the pages and reads `path` into them; after a failure the
    // project is a new, untitled one and the failure is shown.
    void OpenProject(const QString& path);
    // Saves to `path`, which then names the project; shows a failure and
    // answers false, the project name unchanged.
    bool SaveProjectAs(const QString& path);
    // The chosen project file, empty when the dialog was cancelled.
    QString ChooseProjectFile(QFileDialog::AcceptMode mode);
    // Where Save writes: the project file, or a chosen one for an untitled
    // project or a book; empty when the dialog was cancelled.
    QString SavePath();
    // Lists what the project reaches outside its source folder and asks
    // whether to open it; true when nothing lies outside.
    bool AcceptReachOutside(const TeBookSet2& settings);
    QMessageBox::StandardButton AskSaveChanges();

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
    QAction *m_actNew, *m_actOpen, *m_actSave, *m_actSaveAs, *m_actCompile, *m_actExit, *m_actCheckVersion,
        *m_actHelp, *m_actMail, *m_actHomePage, *m_actAbout, *m_actLanguage;

    // Both wait for their threads when destroyed, before the messages go.
    QString m_updateAddress;
    std::unique_ptr<TCompileCommand> m_compile;
    std::unique_ptr<TThreadCheckNewVersion> m_versionCheck;
};

}  // namespace pw
