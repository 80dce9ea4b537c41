// Saving project files.
#include "project/ProjectFile.h"

#include "container/HostStream.h"
#include "container/SettingsImage.h"
#include "text/WholeFile.h"

namespace pw {

void SaveProjectToFile(const QString& path, const TeBookSet2& settings)
{
    MemoryHost image;
    WriteProjectImage(image, settings);
    WriteWholeFile(path, image.Bytes());
}

}  // namespace pw
