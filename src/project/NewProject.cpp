// New-project settings.
#include "project/NewProject.h"

#include "app/AppConstants.h"
#include "base/SysUtils.h"
#include "container/StreamCodec.h"

#include <QUuid>

namespace pw {

// Supplies the settings a new project starts with, and two values for repeatable builds: a time
// taken from the environment and a book id derived from the source folder. NewProjectSettings uses
// the time when it is set, but takes a new id.
std::optional<QDateTime> SourceDateTime()
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    return ok ? std::optional(QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC)) : std::nullopt;
}

QString FolderBookId(const QString& sourceFolder)
{
    // A fixed namespace of this program's own.
    static const QUuid space(QStringLiteral("{6f1c2d5e-3b7a-4e0f-9a55-1d2c8b9e7f40}"));
    // The path is hashed as written: another spelling of the same folder, even in letter case
    // alone, gives another id.
    return QUuid::createUuidV5(space, sourceFolder).toString().toLower();
}

TGlobalInfo CurrentGlobalInfo()
{
    return TGlobalInfo(VersionToFloat(AppInfo().Version));
}

TeBookSet2 NewProjectSettings()
{
    TeBookSet2 settings;
    settings.SourceInfo.SetCompressLevel(LevelDefault);
    const TAppInfo& app = AppInfo();
    settings.AboutInfo.SetAuthor(app.Company);
    settings.AboutInfo.SetHomePage(app.SiteName);
    settings.AboutInfo.SetEMail(app.SupportMail);
    settings.AboutInfo.SetCopyright(app.Copyright);
    settings.AboutInfo.SetBookId(NewGuidText());
    // With SOURCE_DATE_EPOCH at 86400 this is 2 January 1970, 00:00 UTC.
    settings.AboutInfo.SetBuildTime(SourceDateTime().value_or(QDateTime::currentDateTime()));
    settings.ViewerOption = TViewerOption::NewProject();
    settings.Global = CurrentGlobalInfo();
    return settings;
}

}  // namespace pw
