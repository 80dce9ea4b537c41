// Settings as JSON.
#include "project/SettingsJson.h"

#include "container/SettingsImage.h"

namespace pw {

QJsonObject SettingsToJson(const TeBookSet2& s)
{
    const TSourceInfo& source = s.SourceInfo;
    const TAboutInfo& about = s.AboutInfo;
    const TViewerOption& viewer = s.ViewerOption;
    const TMenuOption& menu = s.MenuOption;
    return QJsonObject{
        {"SourceInfo", QJsonObject{{"SourceFolder", source.SourceFolder()},
                                   {"StartFile", source.StartFile()},
                                   {"OutputFile", source.OutputFile()},
                                   {"CompressLevel", source.CompressLevel()},
                                   {"ShowToc", source.ShowToc()},
                                   {"EnableToc", source.EnableToc()}}},
        {"AboutInfo", QJsonObject{{"Author", about.Author()},
                                  {"BookId", about.BookId()},
                                  {"HomePage", about.HomePage()},
                                  {"EMail", about.EMail()},
                                  {"Copyright", about.Copyright()},
                                  {"Misc", about.Misc()},
                                  {"BuildTime", about.BuildTime().toString(Qt::ISODateWithMs)}}},
        {"ViewerOption", QJsonObject{{"Title", viewer.Title()},
                                     {"IconFile", viewer.IconFile()},
                                     {"SplashFile", viewer.SplashFile()},
                                     {"PosX", viewer.PosX()},
                                     {"PosY", viewer.PosY()},
                                     {"WinHeight", viewer.WinHeight()},
                                     {"WinWidth", viewer.WinWidth()},
                                     {"FullScreen", viewer.FullScreen()},
                                     {"ScreenCenter", viewer.ScreenCenter()},
                                     {"DefaultSize", viewer.DefaultSize()},
                                     {"DefaultPos", viewer.DefaultPos()},
                                     {"NoTitle", viewer.NoTitle()},
                                     {"NoIcon", viewer.NoIcon()},
                                     {"NoSplash", viewer.NoSplash()}}},
        {"MenuOption", QJsonObject{{"Print", menu.Print()}, {"Copy", menu.Copy()}, {"ViewSource", menu.ViewSource()}}},
        {"HasSourceTree", !s.SourceTree.isEmpty()},
        {"HasTocTree", !s.TocTree.isEmpty()},
        {"Platform", s.Platform == BookPlatform::Windows ? "windows" : "linux"},
        {"ContentsOrder", s.ContentsOrder == TocOrder::ByLinks ? "links" : "folders"},
    };
}

}  // namespace pw
