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
};

// Reads the project (or book) file at `path` for reading only. A file whose
// first bytes open the legacy root element is converted; when that fails but
// the file reads as a container (a current project whose source folder text
// begins with "ebook" looks the same), the container is taken. Throws Error
// naming the path when the file cannot be opened, is shorter than 20 bytes,
// or is neither a convertible legacy document nor a settings container.
OpenedProject OpenProjectSettings(const QString& path);

}  // namespace pw
