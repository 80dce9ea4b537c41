// The settings of a new, untitled project.
#pragma once

#include "container/SettingsImage.h"

namespace pw {

// The Global record every project and book of this program carries.
TGlobalInfo CurrentGlobalInfo();

// A new project's settings as the pages give them out: no source folder,
// the default compression, the maker's texts in the about record with a new
// book id and the current time, the new-project viewer record, every reader
// switch off, no trees.
TeBookSet2 NewProjectSettings();

}  // namespace pw
