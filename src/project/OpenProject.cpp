// Deciding between the two project forms.
#include "project/OpenProject.h"

#include "Error.h"
#include "project/VersionConverter.h"
#include "text/DebugLog.h"

#include <QFile>

namespace pw {

namespace {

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
        if (std::optional<TeBookSet2> current = TryReadContainer(path)) {
            WriteLog(QStringLiteral("load Project: not a legacy document, read as a container: ") + legacyError.message());
            return {std::move(*current), false};
        }
        throw Error(QStringLiteral("%1: %2").arg(path, legacyError.message()));
    }
    OpenedProject opened;
    opened.Settings.LoadFromFile(path);
    return opened;
}

}  // namespace pw
