// Saving project files.
#include "project/ProjectFile.h"

#include "Error.h"
#include "container/HostStream.h"
#include "container/SettingsImage.h"

#include <QSaveFile>

namespace pw {

void SaveProjectToFile(const QString& path, const TeBookSet2& settings)
{
    MemoryHost image;
    WriteProjectImage(image, settings);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image.Bytes()) != image.Size() || !file.commit())
        throw Error(QStringLiteral("Cannot save the project %1: %2").arg(path, file.errorString()));
}

}  // namespace pw
