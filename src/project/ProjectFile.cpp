// Saving project files.
#include "project/ProjectFile.h"

#include "Error.h"
#include "container/HostStream.h"
#include "container/SettingsImage.h"

#include <QFileInfo>
#include <QSaveFile>

namespace pw {

namespace {

// The replacing rename would go through even over a file marked read-only
// (and the writability test always passes for the superuser), so the marks
// themselves are looked at.
void RefuseReadOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite)))
        throw Error(QStringLiteral("Cannot save the project %1: the file is read-only").arg(path));
}

}  // namespace

void SaveProjectToFile(const QString& path, const TeBookSet2& settings)
{
    RefuseReadOnlyFile(path);
    MemoryHost image;
    WriteProjectImage(image, settings);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image.Bytes()) != image.Size() || !file.commit())
        throw Error(QStringLiteral("Cannot save the project %1: %2").arg(path, file.errorString()));
}

}  // namespace pw
