// Reading the update service's reply.
#include "app/UpdateReply.h"

#include "base/SysUtils.h"

#include <cmath>

namespace pw {

std::optional<QString> NewerVersionOf(const QString& reply, const QLocale& locale)
{
    const QString version = TrimBlanks(reply);
    if (version.isEmpty())
        return std::nullopt;
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = strict.toDouble(version, &ok);
    // A NaN compares false with 0, so it is isfinite that turns the text "nan" away.
    if (!ok || !std::isfinite(number) || number <= 0)
        return std::nullopt;
    return version;
}

QString NewVersionQuestion(const QString& message, const QString& version)
{
    return QString(message).replace(QStringLiteral("$version"), version, Qt::CaseInsensitive);
}

}  // namespace pw
