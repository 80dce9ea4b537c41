// Reading a project file of either form: the current container, or a legacy
// XML document converted on the way.
#pragma once

#include "container/SettingsImage.h"

namespace pw {

struct OpenedProject {
    // The records and trees read. For a legacy document: the converted
    // records, Global all zero and both trees empty; the caller rebuilds the
    // file tree from the source folder.
    TeBookSet2 Settings;
    bool WasLegacy = false;
    // A book (its container behind a viewer program), not a project file:
    // saving to it would replace the book, so it opens for reading only.
    bool IsBook = false;
};

// Reads the project (or book) file at `path` for reading only. A file whose
// first bytes open the legacy root element is converted; when that fails but
// the file reads as a container (a current project whose source folder text
// begins with "ebook" looks the same), the container is taken. Throws Error
// naming the path when the file cannot be opened, is shorter than 20 bytes,
// or is neither a convertible legacy document nor a settings container.
OpenedProject OpenProjectSettings(const QString& path);

// What a project reaches outside its source folder, links followed: the
// included files of its stored tree, its book file, its icon and splash
// picture when used, and the secret key file it signs with. A project from
// someone else could pack, overwrite or sign with any file this way, so
// these are shown before it is compiled. In flat order, the
// others last; empty for a project that stays inside.
QStringList PathsOutsideSourceFolder(const TeBookSet2& settings);

}  // namespace pw
