// Deciding between the two project forms.
#include "project/OpenProject.h"

#include "Error.h"
#include "app/DebugLog.h"
#include "compile/SourceTree.h"
#include "container/BookReader.h"
#include "project/VersionConverter.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include <QFile>

namespace pw {

namespace {

// Opens a settings file of either form, and lists the paths in such settings that lie outside the
// source folder. OpenProjectSettings tries the legacy converter first; the container is read when
// that throws or returns nothing. For a container, the entry offsets then tell a book from a
// project file.
std::optional<TeBookSet2> TryReadContainer(const QString& path)
{
    try {
        TeBookSet2 settings;
        settings.LoadFromFile(path);
        return settings;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// A project file is a container alone; a book has its viewer in front.
bool HasBytesBeforeContainer(const QString& path)
{
    BookReader book(path, {});
    const QList<TResEntry>& entries = book.Entries();
    // An entry at offset 0 shows that nothing stands in front. A container without entries also
    // answers true.
    return std::none_of(entries.begin(), entries.end(), [](const TResEntry& entry) { return entry.Offset == 0; });
}

}  // namespace

OpenedProject OpenProjectSettings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    try {
        if (std::optional<TeBookSet2> converted = TemVerConverter::Convert(file))
            return {std::move(*converted), true};
    } catch (const Error& legacyError) {
        // TryReadContainer swallows its own Error, so when both forms fail the caller gets the
        // legacy reader's message.
        if (std::optional<TeBookSet2> current = TryReadContainer(path)) {
            WriteLog(QStringLiteral("load Project: not a legacy document, read as a container: ")
                     + legacyError.message());
            return {std::move(*current), false, HasBytesBeforeContainer(path)};
        }
        throw Error(QStringLiteral("%1: %2").arg(path, legacyError.message()));
    }
    // Reached when the converter returned nothing without throwing; here an Error from the
    // container goes to the caller as it is.
    OpenedProject opened;
    opened.Settings.LoadFromFile(path);
    opened.IsBook = HasBytesBeforeContainer(path);
    return opened;
}

QStringList PathsOutsideSourceFolder(const TeBookSet2& settings)
{
    const QString folder = settings.SourceInfo.SourceFolder();
    std::unique_ptr<TreeModel> tree = NewSourceTree();
    if (!settings.SourceTree.isEmpty())
        ReadTreeStream(settings.SourceTree, *tree);
    QStringList outside = GetPathsOutside(*tree, folder);
    const TViewerOption& viewer = settings.ViewerOption;
    QStringList others{settings.SourceInfo.OutputFile(), settings.SigningKeyFile};
    // A path still stored while the icon is switched off is not reported; the splash picture is
    // treated alike.
    if (!viewer.NoIcon())
        others << viewer.IconFile();
    if (!viewer.NoSplash())
        others << viewer.SplashFile();
    for (const QString& path : others) {
        if (!path.isEmpty() && LiesOutside(path, folder))
            outside << path;
    }
    return outside;
}

}  // namespace pw
