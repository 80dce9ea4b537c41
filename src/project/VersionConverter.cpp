// Recognising and converting legacy XML projects.
#include "project/VersionConverter.h"

#include "Error.h"
#include "container/EntryNameStrings.h"
#include "project/LegacyData.h"

#include <QIODevice>
#include <QLocale>

namespace pw {

namespace {

// The root element's name as it stands at the very start of the document.
constexpr QByteArrayView LegacyRootName = "ebook";

// The day count with "." as the decimal mark, whatever the user's locale.
QDateTime BuildTimeFromText(const QString& days)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(days.trimmed(), &ok);
    // Text that is no number and a number FromDays cannot turn into a date both end as an invalid
    // time, so the one check below refuses both.
    const QDateTime time = ok ? FromDays(value) : QDateTime();
    if (!time.isValid())
        throw Error(QStringLiteral("The legacy build time \"%1\" is not a day count").arg(days));
    return time;
}

TAboutInfo AboutFrom(const t_eb_data_control& document)
{
    TAboutInfo about;
    about.SetAuthor(document.ReadAuthor());
    about.SetBookId(document.ReadEbookId());
    about.SetHomePage(document.ReadWebPage());
    about.SetEMail(document.ReadEmail());
    about.SetCopyright(document.ReadCopyRight());
    about.SetMisc(document.ReadMisc());
    // The build time is the one setting here that is parsed from text, so this step can throw even
    // when the setting is present.
    about.SetBuildTime(BuildTimeFromText(document.ReadMakeTime()));
    return about;
}

TSourceInfo SourceFrom(const t_eb_data_control& document)
{
    TSourceInfo source;
    source.SetSourceFolder(document.ReadHomeDir());
    source.SetStartFile(document.ReadHomePage());
    source.SetOutputFile(document.ReadOutputDir());
    // The record has one byte for the level, so only the low eight bits are kept: 258 becomes 2.
    source.SetCompressLevel(quint8(document.ReadCompressType() & 0xFF));
    return source;
}

TViewerOption ViewerFrom(const t_eb_data_control& document)
{
    TViewerOption viewer;
    viewer.SetTitle(document.ReadSkinTitle());
    viewer.SetIconFile(document.ReadSkinIcon());
    viewer.SetSplashFile(document.ReadSkinSplash());
    viewer.SetPosX(document.ReadSkinLeft());
    viewer.SetPosY(document.ReadSkinTop());
    viewer.SetWinHeight(document.ReadSkinHeight());
    viewer.SetWinWidth(document.ReadSkinWidth());
    // The comparison is exact, case included. At most one of the two flags is set, and a style
    // other than "max" or "center" leaves both off.
    const QString style = document.ReadWindowStyle();
    viewer.SetFullScreen(style == u"max");
    viewer.SetScreenCenter(style == u"center");
    // These three flags are derived from the strings set above and read back from the record, so
    // they must come after those setters.
    viewer.SetNoTitle(viewer.Title().isEmpty());
    viewer.SetNoIcon(viewer.IconFile().isEmpty());
    viewer.SetNoSplash(viewer.SplashFile().isEmpty());
    return viewer;
}

TMenuOption MenuFrom(const t_eb_data_control& document)
{
    TMenuOption menu;
    // A converted project carries 0 in byte 0, where the page always writes 1.
    menu.Assign(QByteArray(TMenuOption::Size, '\0'), EntryMenuOption);
    // Set after the all-zero image has been assigned; in the other order the image would overwrite
    // them.
    menu.SetPrint(document.ReadPrintAllow());
    menu.SetCopy(document.ReadCopyAllow());
    menu.SetViewSource(document.ReadSourceAccess());
    return menu;
}

}  // namespace

std::optional<TeBookSet2> TemVerConverter::Convert(QIODevice& stream)
{
    if (DetectVersion(stream) != LegacyVersion)
        return std::nullopt;
    TeBookSet_File document;
    // DetectVersion has already read the header, so the stream goes back to the start for the
    // parser to see the root element whole.
    if (!stream.seek(0))
        throw Error(QStringLiteral("The legacy project cannot be read: %1").arg(stream.errorString()));
    document.LoadFromStream(stream);
    return BuildSettings(document);
}

int TemVerConverter::DetectVersion(QIODevice& stream)
{
    // A stream that cannot seek gives an empty header and so fails with the same error as a file
    // that is too short.
    const QByteArray header = stream.seek(0) ? stream.read(HeaderSize) : QByteArray();
    if (header.size() != HeaderSize)
        throw Error(QStringLiteral("The project file is shorter than %1 bytes").arg(HeaderSize));
    // Byte 0 is taken as a length and capped at the five letters compared. A document starting
    // "<ebook" has 60 there ("<"), capped to 5, and matches; a value of 3 compares only "ebo" and
    // fails. The unsigned cast keeps bytes from 0x80 up from turning negative.
    const qsizetype nameLength = std::min<qsizetype>(quint8(header[0]), LegacyRootName.size());
    return header.sliced(1, nameLength) == LegacyRootName ? LegacyVersion : CurrentVersion;
}

TeBookSet2 TemVerConverter::BuildSettings(const t_eb_data_control& document)
{
    TeBookSet2 settings;
    // The order decides which error is reported when several settings are bad: a wrong build time
    // throws here, before any source, viewer or menu setting is read.
    settings.AboutInfo = AboutFrom(document);
    settings.SourceInfo = SourceFrom(document);
    settings.ViewerOption = ViewerFrom(document);
    settings.MenuOption = MenuFrom(document);
    return settings;
}

}  // namespace pw
