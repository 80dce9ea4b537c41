// New-project settings.
#include "project/NewProject.h"

#include "container/StreamCodec.h"
#include "text/AppConstants.h"
#include "text/SysUtils.h"

namespace pw {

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
    settings.AboutInfo.SetBuildTime(QDateTime::currentDateTime());
    settings.ViewerOption = TViewerOption::NewProject();
    settings.Global = CurrentGlobalInfo();
    return settings;
}

}  // namespace pw
