// Saving project files.
#include "project/ProjectFile.h"

#include "base/WholeFile.h"
#include "container/HostStream.h"
#include "container/SettingsImage.h"

namespace pw {

// Builds the complete image in memory first, so a failure while building it leaves the target path
// untouched.
void SaveProjectToFile(const QString& path, const TeBookSet2& settings)
{
    MemoryHost image;
    WriteProjectImage(image, settings);
    WriteWholeFile(path, image.Bytes());
}

}  // namespace pw
