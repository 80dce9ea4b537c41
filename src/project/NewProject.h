// The settings of a new, untitled project.
#pragma once

#include "container/SettingsImage.h"

#include <optional>

namespace pw {

// The Global record every project and book of this program carries.
TGlobalInfo CurrentGlobalInfo();

// The time SOURCE_DATE_EPOCH (seconds since 1970) sets, in UTC; none when
// the environment does not set it to a number. Books built with it depend on
// their inputs only.
std::optional<QDateTime> SourceDateTime();

// A book id that depends on the source folder only, for reproducible builds
// of a folder: a name-based GUID in the form NewGuidText gives.
QString FolderBookId(const QString& sourceFolder);

// A new project's settings as the pages give them out: no source folder,
// the default compression, the maker's texts in the about record with a new
// book id and the current time (or SourceDateTime), the new-project viewer
// record, every reader switch off, no trees.
TeBookSet2 NewProjectSettings();

}  // namespace pw
