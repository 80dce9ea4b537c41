// Project files: a container holding nothing but the settings image.
#pragma once

#include <QString>

namespace pw {

struct TeBookSet2;

// Writes the settings image as the project file at `path`, whole or not at
// all: through a temporary file beside it that replaces it at the end.
// Throws Error when it cannot be written or is marked read-only; the old
// file is then untouched.
void SaveProjectToFile(const QString& path, const TeBookSet2& settings);

}  // namespace pw
