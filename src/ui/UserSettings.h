// The author's settings kept between sessions: the switch of the update
// check, the folder dialogs start in and the projects opened last.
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

}  // namespace pw
