// The author's settings kept between sessions: the switch of the update
// check, the folder dialogs start in, the projects opened last, the
// projects this user saved with files outside their source folder, and the
// author's name.
#pragma once

#include <QSettings>
#include <QStringList>

namespace pw {

// The per-user settings file of the program. GUI thread only.
QSettings UserSettings();

// The folder a file dialog starts in: where the author last chose a file or
// folder, else the home folder.
QString DialogFolder();
// Remembers the folder of `path` (the path itself when it is a folder).
void RememberDialogFolder(const QString& path);

// The projects opened or saved last, the latest first.
QStringList RecentProjects();
// Puts `path` first among the recent projects, keeping at most eight.
void AddRecentProject(const QString& path);

// The project file at `path` was saved by this user here, naming the files
// `outside` its source folder: opening it again asks nothing about them.
void TrustProject(const QString& path, const QStringList& outside);
// Whether every one of `outside` was named when this user saved `path`.
bool IsTrustedProject(const QString& path, const QStringList& outside);

// The author name of the project saved last, empty when none.
QString LastAuthor();
void RememberAuthor(const QString& author);

}  // namespace pw
