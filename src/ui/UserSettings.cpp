// The per-user settings file.
#include "ui/UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace pw {

namespace {

const QString LastFolderKey = QStringLiteral("Dialogs/LastFolder");
const QString RecentKey = QStringLiteral("Projects/Recent");
constexpr qsizetype RecentCount = 8;
const QString TrustedKey = QStringLiteral("Projects/Trusted");
const QString AuthorKey = QStringLiteral("Projects/LastAuthor");

// A project by its real path: a link to it or a second name is the same one.
QString ProjectKey(const QString& path)
{
    // canonicalFilePath() is empty for a file that does not exist; the absolute path then serves
    // as the key, with links left unresolved.
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

}  // namespace

QSettings UserSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                     QStringLiteral("Pagewright"));
}

QString DialogFolder()
{
    const QString last = UserSettings().value(LastFolderKey).toString();
    // A remembered folder that has since been removed or renamed gives way to the home folder.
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
    // Removing first moves a known project to the front instead of listing it twice. Paths are
    // compared as text, without the link resolving of ProjectKey.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    // With eight entries stored, a new path makes nine, and the oldest drops off.
    UserSettings().setValue(RecentKey, recent.mid(0, RecentCount));
}

void TrustProject(const QString& path, const QStringList& outside)
{
    QSettings settings = UserSettings();
    QVariantMap trusted = settings.value(TrustedKey).toMap();
    // Each save replaces the project's list and does not add to it; a save without outside files
    // removes the entry.
    if (outside.isEmpty())
        trusted.remove(ProjectKey(path));
    else
        trusted.insert(ProjectKey(path), outside);
    settings.setValue(TrustedKey, trusted);
}

bool IsTrustedProject(const QString& path, const QStringList& outside)
{
    const QStringList known = UserSettings().value(TrustedKey).toMap().value(ProjectKey(path)).toStringList();
    // With "a" and "b" stored, asking for "a" gives true and for "a" and "c" false. An unknown
    // project has an empty list, so it passes only when `outside` is empty too.
    return std::all_of(outside.begin(), outside.end(), [&](const QString& file) { return known.contains(file); });
}

QString LastAuthor()
{
    return UserSettings().value(AuthorKey).toString();
}

void RememberAuthor(const QString& author)
{
    UserSettings().setValue(AuthorKey, author);
}

}  // namespace pw
