// The per-user settings file.
#include "ui/UserSettings.h"

#include <QDir>
#include <QFileInfo>

namespace pw {

namespace {

const QString LastFolderKey = QStringLiteral("Dialogs/LastFolder");
const QString RecentKey = QStringLiteral("Projects/Recent");
constexpr qsizetype RecentCount = 8;

}  // namespace

QSettings UserSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                     QStringLiteral("Pagewright"));
}

QString DialogFolder()
{
    const QString last = UserSettings().value(LastFolderKey).toString();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void RememberDialogFolder(const QString& path)
{
    const QFileInfo info(path);
    UserSettings().setValue(LastFolderKey, info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

QStringList RecentProjects()
{
    return UserSettings().value(RecentKey).toStringList();
}

void AddRecentProject(const QString& path)
{
    QStringList recent = RecentProjects();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    UserSettings().setValue(RecentKey, recent.mid(0, RecentCount));
}

}  // namespace pw
