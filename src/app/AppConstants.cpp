// The application information and where the debug log goes.
#include "app/AppConstants.h"

#include "InstallValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pw {

namespace {

// Builds two values on first use and keeps them for the run: the application information, joined
// from fixed texts and installation values, and the debug log's path. The path depends on which
// folder is writable at the first call; a later change of permissions does not move the log.
constexpr char LogFileBaseName[] = "log.txt";

TAppInfo MakeAppInfo()
{
    TAppInfo info;
    info.Version = QStringLiteral("2.1");
    info.SiteName = QString::fromUtf8(install::SiteName);
    info.HomePage = QString::fromUtf8(install::HomeHost) + QStringLiteral("/index.htm?ref=pagewright");
    info.SupportMail = QString::fromUtf8(install::SupportMail);
    info.Company = QStringLiteral("Quorvane");
    info.Copyright = QString::fromUtf8(install::Copyright);
    info.ProductName = QStringLiteral("Pagewright");
    info.UpdateUrl = QString::fromUtf8(install::UpdateHost)
                     + QStringLiteral("/pagewright/script/update.php?production=pagewright&ver=");
    info.RegistryKey = QStringLiteral("SOFTWARE\\Quorvane\\Pagewright\\");
    // Appended without a separator, so RegistryKey must be set before this and keep its closing
    // backslash.
    info.SettingsKey = info.RegistryKey + QStringLiteral("Settings");
    return info;
}

bool CanWriteLogIn(const QString& folder)
{
    const QFileInfo log(QDir(folder).filePath(LogFileBaseName));
    // An existing log decides by its own permission: a read-only log.txt in a writable folder
    // gives false.
    return log.exists() ? log.isWritable() : QFileInfo(folder).isWritable();
}

QString ChooseLogFileName()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    // An empty path must be ruled out first, as QDir would take it for the current directory.
    if (!programFolder.isEmpty() && CanWriteLogIn(programFolder))
        return QDir(programFolder).filePath(LogFileBaseName);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    return QDir(dataFolder).filePath(LogFileBaseName);
}

}  // namespace

const TAppInfo& AppInfo()
{
    static const TAppInfo info = MakeAppInfo();
    return info;
}

QString LogFileName()
{
    static const QString name = ChooseLogFileName();
    return name;
}

}  // namespace pw
