// The main window between sessions and beyond its menus: its layout, the
// recent projects, and projects or folders dropped on it.
#include "ui/FormMain.h"

#include "ui/FrmSource.h"
#include "ui/UserSettings.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>

namespace pw {

namespace {

// Carries the window's layout from one run to the next and opens projects and folders given by
// path. RestoreLayout reads back what SaveLayout wrote, so both use the same four keys. Recent
// menu entries and drops meet in OpenDropped, which lets the user keep unsaved changes before
// anything is replaced. DroppedPath judges a drag both on entry and on drop.
const QString GeometryKey = QStringLiteral("Window/Geometry");
const QString StateKey = QStringLiteral("Window/State");
const QString TocShareKey = QStringLiteral("Window/ContentsShare");
const QString TocColumnsKey = QStringLiteral("Window/ContentsColumns");

// The one local project file or folder a drag carries; empty otherwise.
QString DroppedPath(const QMimeData* data)
{
    // Two files dragged together, or a link from a browser, count as nothing usable.
    if (!data || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return {};
    const QFileInfo dropped(data->urls().first().toLocalFile());
    // A folder passes whatever its name; a file needs the suffix, in any case, so "Book.EBP"
    // passes. A path that no longer exists is neither and is refused.
    if (dropped.isDir() || (dropped.isFile() && dropped.suffix().compare(u"ebp", Qt::CaseInsensitive) == 0))
        return dropped.absoluteFilePath();
    return {};
}

// The tree is found by its object name, which must stay the same in TfrmSource.
QHeaderView* TocHeader(const TfrmSource* page)
{
    return page->findChild<QTreeView*>(QStringLiteral("tvlToc"))->header();
}

}  // namespace

void TFrmMain::RestoreLayout()
{
    const QSettings settings = UserSettings();
    // On a first run the values are empty arrays, which Qt's restore calls reject, leaving the
    // window as built.
    restoreGeometry(settings.value(GeometryKey).toByteArray());
    restoreState(settings.value(StateKey).toByteArray());
    m_frmSource->SetTocShare(settings.value(TocShareKey, 0.5).toDouble());
    TocHeader(m_frmSource)->restoreState(settings.value(TocColumnsKey).toByteArray());
}

void TFrmMain::SaveLayout() const
{
    QSettings settings = UserSettings();
    settings.setValue(GeometryKey, saveGeometry());
    settings.setValue(StateKey, saveState());
    settings.setValue(TocShareKey, m_frmSource->TocShare());
    settings.setValue(TocColumnsKey, TocHeader(m_frmSource)->saveState());
}

void TFrmMain::FillRecentProjects()
{
    // Clearing also deletes the old actions, which the menu owns, and their connections with them.
    m_mnuRecent->clear();
    const QStringList recent = RecentProjects();
    for (qsizetype place = 0; place < recent.size(); ++place) {
        const QString path = recent[place];
        // Places count from 1 and the ampersand makes the digit the access key: the first entry
        // reads "&1 " and its path.
        QAction* open = m_mnuRecent->addAction(
            QStringLiteral("&%1 %2").arg(place + 1).arg(QDir::toNativeSeparators(path)));
        // The path is captured by value because the list is gone when the entry is clicked.
        connect(open, &QAction::triggered, this, [this, path] { OpenDropped(path); });
    }
    if (recent.isEmpty())
        m_mnuRecent->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

void TFrmMain::OpenDropped(const QString& path)
{
    // Must come first: past this point the current project is replaced.
    if (!QuerySaveChanges())
        return;
    if (QFileInfo(path).isDir()) {
        ResetProject();
        // The folder is passed on with a closing slash: "/home/site" becomes "/home/site/".
        m_frmSource->LoadSourceFolder(path.endsWith(u'/') ? path : path + u'/');
        m_frmSource->ChooseStartPage();
    } else {
        OpenProject(path);
    }
    UpdateCaption();
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedPath(event->mimeData()).isEmpty())
        return event->ignore();
    event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent* event)
{
    // Looked at again, since the file may have vanished during the drag.
    const QString path = DroppedPath(event->mimeData());
    if (path.isEmpty())
        return event->ignore();
    event->acceptProposedAction();
    OpenDropped(path);
}

}  // namespace pw
