// Unsaved changes and the caption.
#include "project/ProjectChanges.h"

#include "app/AppConstants.h"
#include "container/HostStream.h"
#include "container/SettingsImage.h"

#include <QFile>
#include <QFileInfo>

namespace pw {

// Compares the project in memory with its file by building the image afresh and comparing bytes,
// so no "changed" flag has to be kept. ProjectNeedsSaving rests on that comparison once the
// project has a file name; ProjectCaption reads no file.
bool ProjectFileMatches(const QString& path, const TeBookSet2& settings)
{
    MemoryHost image;
    WriteProjectImage(image, settings);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != image.Size())
        return false;
    return file.readAll() == image.Bytes();
}

bool ProjectNeedsSaving(const QString& projectFileName, const TeBookSet2& settings)
{
    if (projectFileName.isEmpty())
        return !settings.SourceInfo.SourceFolder().isEmpty();
    return !ProjectFileMatches(projectFileName, settings);
}

QString ProjectCaption(const QString& projectFileName, const QString& current)
{
    const QString product = AppInfo().ProductName + QStringLiteral(" - ");
    if (projectFileName.isEmpty())
        return product + QStringLiteral("Untitled");
    const QString name = QFileInfo(projectFileName).fileName();
    // Only the name part is tested, so a default.ebp in any folder keeps the caption.
    if (name.toLower() == u"default.ebp")
        return current;
    return product + name;
}

}  // namespace pw
