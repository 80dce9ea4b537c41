// The main window's project operations: new, open, save, save as, the
// question about unsaved changes on leaving a project, and the caption.
#include "ui/FormMain.h"

#include "app/AppConstants.h"
#include "app/DebugLog.h"
#include "app/Messages.h"
#include "base/SysUtils.h"
#include "project/NewProject.h"
#include "project/OpenProject.h"
#include "project/ProjectChanges.h"
#include "project/ProjectFile.h"
#include "ui/AboutPage.h"
#include "ui/Application.h"
#include "ui/CheckCommand.h"
#include "ui/FrmSource.h"
#include "ui/NavBar.h"
#include "ui/UserSettings.h"
#include "ui/ViewerMenuPage.h"
#include "ui/ViewerPage.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <exception>

namespace pw {

namespace {

// Carries a project through its life in the main window: started, opened, saved and left. New,
// Open and closing the window first pass QuerySaveChanges, and go on only when it answers true;
// both save commands end in SaveProjectAs. Two fields tie the pages to a file: m_projectFileName,
// empty while the project is untitled, and m_projectReadOnly, set when a book was opened. Together
// they decide in SavePath whether Save must ask for a name. Opening reads the file and settles the
// question about outside paths before ResetProject clears the pages.
const QString ProjectFilter = QStringLiteral("*.ebp");
const QString ProjectSuffix = QStringLiteral("ebp");

}  // namespace

void TFrmMain::ConnectProjectActions()
{
    connect(m_actNew, &QAction::triggered, this, &TFrmMain::btnNewClick);
    connect(m_actOpen, &QAction::triggered, this, &TFrmMain::btnOpenClick);
    connect(m_actSave, &QAction::triggered, this, &TFrmMain::btnSaveClick);
    connect(m_actSaveAs, &QAction::triggered, this, &TFrmMain::N4Click);
}

void TFrmMain::ResetProject()
{
    // Goes through the link's own click handler, so that the marker and the page shown move
    // together.
    m_frmLeftBar->lblBasicClick(m_frmLeftBar->findChild<QLabel*>(QStringLiteral("lblBasic")));
    m_projectFileName.clear();
    m_projectReadOnly = false;
    m_frmSource->SetSourceInfo(TSourceInfo());
    m_frmViewerMenu->SetMenuOption(0);
    // The maker's texts, a new book id and the current time.
    const TeBookSet2 fresh = NewProjectSettings();
    m_frmViewer->SetViewerOption(fresh.ViewerOption);
    m_frmAbout->SetAboutInfo(fresh.AboutInfo);
    m_frmAbout->OfferAuthor(LastAuthor());
    m_frmSource->ResetSourcePage();
    m_frmViewer->RestoreDefaultIcon();
    m_check->Clear();
}

void TFrmMain::LoadProject(OpenedProject opened)
{
    // With this set, Save asks for a file name instead of writing straight over the book that was
    // opened.
    m_projectReadOnly = opened.IsBook;
    *m_bookSet = std::move(opened.Settings);
    // A reference into m_bookSet, so it may be taken only after the new settings have been moved
    // in. The move empties opened.Settings alone; the WasLegacy flag read at the end is still
    // good.
    const TSourceInfo& source = m_bookSet->SourceInfo;
    WriteLog(QStringLiteral("Show Toc :") + BoolToText(source.ShowToc()));
    WriteLog(QStringLiteral("Enable Toc :") + BoolToText(source.EnableToc()));
    m_frmSource->SetSourceInfo(source);
    m_frmSource->SetPlatform(m_bookSet->Platform);
    m_frmSource->SetTocOrder(m_bookSet->ContentsOrder);
    m_frmSource->SetSigningKeyFile(m_bookSet->SigningKeyFile);
    m_frmSource->LoadTocTree(m_bookSet->TocTree);
    m_frmSource->LoadSourceTree(m_bookSet->SourceTree);
    m_frmAbout->SetAboutInfo(m_bookSet->AboutInfo);
    m_frmViewer->SetViewerOption(m_bookSet->ViewerOption);
    m_frmViewerMenu->SetMenuOption(m_bookSet->MenuOption.Value());
    // A legacy document carries no file tree: it is built from the folder.
    if (opened.WasLegacy)
        m_frmSource->btnRefreshClick();
}

void TFrmMain::OpenProject(const QString& path)
{
    try {
        WriteLog(QStringLiteral("load Project:") + path);
        // Read into a local first: if the author then declines the question below, neither the
        // pages nor the file name have been touched.
        OpenedProject opened = OpenProjectSettings(path);
        if (!AcceptReachOutside(path, opened.Settings))
            return;  // the window stays as it was
        // Must come before the path is stored, because it clears m_projectFileName and the
        // read-only flag.
        ResetProject();
        m_projectFileName = path;
        LoadProject(std::move(opened));
        AddRecentProject(path);
    } catch (const std::exception& failure) {
        // Untitled again, so that no later save overwrites the file that
        // failed to open, and no half-read settings stay in the pages.
        ResetProject();
        TApplication::ShowError(QString::fromUtf8(failure.what()));
    }
}

void TFrmMain::SaveProjectToFile(const QString& path)
{
    // The "pw::" is needed: inside the class the plain name finds this one-argument member and
    // hides the free function that does the writing.
    pw::SaveProjectToFile(path, ProjectSettings());
}

// The file name and the read-only flag change only after the write has succeeded. A failed save
// shows its message, answers false and leaves the project tied to its former file.
bool TFrmMain::SaveProjectAs(const QString& path)
{
    try {
        SaveProjectToFile(path);
    } catch (const std::exception& failure) {
        TApplication::ShowError(QString::fromUtf8(failure.what()));
        return false;
    }
    m_projectFileName = path;
    m_projectReadOnly = false;
    AddRecentProject(path);
    const TeBookSet2 saved = ProjectSettings();
    // Records the outside paths of what was just saved; AcceptReachOutside looks for the same pair
    // of project and paths when a project is opened.
    TrustProject(path, PathsOutsideSourceFolder(saved));
    // An author field that holds the application's own company name is not taken for the author's.
    if (saved.AboutInfo.Author() != AppInfo().Company)
        RememberAuthor(saved.AboutInfo.Author());
    return true;
}

// An empty answer means that the author cancelled the file dialog.
QString TFrmMain::SavePath()
{
    return m_projectFileName.isEmpty() || m_projectReadOnly ? ChooseProjectFile(QFileDialog::AcceptSave)
                                                            : m_projectFileName;
}

bool TFrmMain::AcceptReachOutside(const QString& path, const TeBookSet2& settings)
{
    const QStringList outside = PathsOutsideSourceFolder(settings);
    if (outside.isEmpty() || IsTrustedProject(path, outside))
        return true;
    QMessageBox box(QMessageBox::Warning, AppInfo().ProductName,
                    QStringLiteral("This project reaches outside its source folder %1:\n\n%2\n\n"
                                   "A project from someone else could pack or replace any of these files. Open it?")
                        .arg(settings.SourceInfo.SourceFolder(), outside.join(u'\n')),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ReachOutsideBox"));
    // Enter alone refuses, and any answer other than Yes keeps the project closed.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString TFrmMain::ChooseProjectFile(QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(ProjectFilter);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setObjectName(QStringLiteral("SaveDialog1"));
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without a suffix gets one: "guide" becomes "guide.ebp".
        dialog.setDefaultSuffix(ProjectSuffix);
    } else {
        dialog.setObjectName(QStringLiteral("OpenDialog1"));
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Starts beside the current project, or in the remembered dialog folder while the project is
    // untitled.
    dialog.setDirectory(m_projectFileName.isEmpty() ? DialogFolder() : QFileInfo(m_projectFileName).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberDialogFolder(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

QMessageBox::StandardButton TFrmMain::AskSaveChanges()
{
    QMessageBox box(QMessageBox::Question, AppInfo().ProductName, m_messages->GetMsg(QStringLiteral("Save_Project")),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("dlgSaveChanges"));
    box.setDefaultButton(QMessageBox::Yes);
    return QMessageBox::StandardButton(box.exec());
}

// True lets the caller drop the project: nothing needs saving, or the author answered No. Cancel
// answers false, and so does a save that fails.
bool TFrmMain::QuerySaveChanges()
{
    if (!ProjectNeedsSaving(m_projectFileName, ProjectSettings()))
        return true;
    const QMessageBox::StandardButton answer = AskSaveChanges();
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer != QMessageBox::Yes)
        return true;
    const QString path = SavePath();
    // A save that fails keeps the project: the caller must not drop it.
    return path.isEmpty() || SaveProjectAs(path);
}

void TFrmMain::UpdateCaption()
{
    setWindowTitle(ProjectCaption(m_projectFileName, windowTitle()));
}

void TFrmMain::btnNewClick()
{
    if (QuerySaveChanges()) {
        ResetProject();
        m_frmSource->btnSourceBrowseClick();
    }
    // Runs even when the author cancelled, since it costs nothing and the save inside
    // QuerySaveChanges may have given the project a new name.
    UpdateCaption();
}

void TFrmMain::btnOpenClick()
{
    const QString path = ChooseProjectFile(QFileDialog::AcceptOpen);
    // The file is chosen before the question about unsaved changes, so cancelling the dialog never
    // raises that question.
    if (!path.isEmpty() && QuerySaveChanges())
        OpenProject(path);
    UpdateCaption();
}

void TFrmMain::btnSaveClick()
{
    const QString path = SavePath();
    if (path.isEmpty() || !SaveProjectAs(path))
        return;
    UpdateCaption();
}

void TFrmMain::N4Click()
{
    // Asks for a name even when the project has one; once saved, the project belongs to the new
    // file.
    const QString path = ChooseProjectFile(QFileDialog::AcceptSave);
    if (!path.isEmpty())
        SaveProjectAs(path);
    UpdateCaption();
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    FormCloseQuery(event);
}

void TFrmMain::FormCloseQuery(QCloseEvent* event)
{
    // A refused event keeps the window open, so the layout is stored only when the window really
    // closes.
    event->setAccepted(QuerySaveChanges());
    if (event->isAccepted())
        SaveLayout();
}

}  // namespace pw
