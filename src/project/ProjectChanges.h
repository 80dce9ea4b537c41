// Whether a project has unsaved changes, and the window caption that names
// its file.
#pragma once

#include <QString>

namespace pw {

struct TeBookSet2;

// Whether the file at `path` holds exactly the image WriteProjectImage makes
// of `settings`, byte for byte. A missing or unreadable file does not.
// Reads the file only when its length matches.
bool ProjectFileMatches(const QString& path, const TeBookSet2& settings);

// Whether the author must be asked to save before the project is dropped.
// Untitled (`projectFileName` empty): only once a source folder is set.
// Titled: whenever the file does not match the settings, also when it has
// been deleted or cannot be read, so no change is dropped unasked.
bool ProjectNeedsSaving(const QString& projectFileName, const TeBookSet2& settings);

// The window caption for the project: "<product> - <file name>", or
// "<product> - Untitled" without a file name; `current` unchanged for a file
// named "default.ebp" in any letter case.
QString ProjectCaption(const QString& projectFileName, const QString& current);

}  // namespace pw
