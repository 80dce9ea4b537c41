// Writing the debug log.
#include "app/DebugLog.h"

#include "app/AppConstants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

namespace pw {

void WriteLog(const QString& message)
{
    // Without an application object there is no command line to switch on.
    if (!QCoreApplication::instance() || !LogSwitchOn(QCoreApplication::arguments()))
        return;
    AppendLogLine(LogFileName(), message);
}

bool LogSwitchOn(const QStringList& arguments)
{
    return arguments.value(1).toLower() == QLatin1StringView("/debug");
}

void AppendLogLine(const QString& fileName, const QString& message)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz"));
    const QByteArray line = (stamp + u' ' + message + QStringLiteral("\r\n")).toUtf8();
    QFile log(fileName);
    // Unbuffered append: the line reaches the file in one write at its end.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        log.write(line);
}

}  // namespace pw
