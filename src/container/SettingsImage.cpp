// Writing and reading the settings image.
#include "container/SettingsImage.h"

#include "Error.h"
#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"

#include <QFile>

namespace pw {

namespace {

// Stores a book's settings as named entries of a container and reads them back. Saving writes the
// fixed records, adds optional entries only for values that are not empty or not the default, and
// ends with the index. Loading fills a copy of the present settings and puts it in place once
// everything has been read. A missing record is an error, while a missing optional entry stands
// for the default.
template <typename Record>
void ReadRecord(TResFileAccess& access, const QString& entryName, Record& record)
{
    const std::optional<QByteArray> bytes = access.ReadEntry(entryName, nullptr, EntryFilter::WithoutExtraData);
    if (!bytes)
        throw Error(QStringLiteral("The settings entry \"%1\" is missing").arg(entryName));
    record.Assign(*bytes, entryName);
}

const QByteArray WindowsName = QByteArrayLiteral("windows");

BookPlatform PlatformNamed(const std::optional<QByteArray>& name)
{
    // Linux is the default and is not stored by name. ReadEntry answers nothing for an empty
    // payload too, so that also reads as Linux.
    if (!name)
        return BookPlatform::Linux;
    if (*name == WindowsName)
        return BookPlatform::Windows;
    // Percent-encoding keeps unprintable bytes visible in the message: a zero byte shows as %00.
    throw Error(QStringLiteral("The settings entry \"%1\" names an unknown system: %2")
                    .arg(EntryPlatform, QString::fromLatin1(name->toPercentEncoding())));
}

const QByteArray LinksName = QByteArrayLiteral("links");

TocOrder TocOrderNamed(const std::optional<QByteArray>& name)
{
    if (!name)
        return TocOrder::ByFolders;
    if (*name == LinksName)
        return TocOrder::ByLinks;
    throw Error(QStringLiteral("The settings entry \"%1\" names an unknown order: %2")
                    .arg(EntryContentsOrder, QString::fromLatin1(name->toPercentEncoding())));
}

// A path that is not UTF-8 would name another file than the one saved.
QString SigningKeyFileNamed(const std::optional<QByteArray>& path)
{
    if (!path)
        return {};
    const QString decoded = QString::fromUtf8(*path);
    // Decoding replaces invalid bytes, so they fail the round trip: a lone FF becomes U+FFFD,
    // which encodes as EF BF BD. NUL survives the round trip and needs its own test.
    if (decoded.toUtf8() != *path || decoded.contains(QChar(u'\0')))
        throw Error(QStringLiteral("The settings entry \"%1\" names no file: %2")
                        .arg(EntrySigningKey, QString::fromLatin1(path->toPercentEncoding())));
    return decoded;
}

}  // namespace

void WriteProjectImage(HostStream& host, const TeBookSet2& settings, SettingsImageFor imageFor)
{
    // No index is loaded here, so the image lists only the entries added below.
    TResFileAccess access(host);
    access.AddEntry(settings.SourceInfo.Bytes(), EntrySourceInfo);
    if (!settings.SourceTree.isEmpty())
        access.AddEntry(settings.SourceTree, EntrySourceTree);
    if (!settings.TocTree.isEmpty())
        access.AddEntry(settings.TocTree, EntryTocTree);
    access.AddEntry(settings.AboutInfo.Bytes(), EntryAboutInfo);
    access.AddEntry(settings.MenuOption.Bytes(), EntryMenuOption);
    access.AddEntry(settings.ViewerOption.Bytes(), EntryViewerOption);
    access.AddEntry(settings.Global.Bytes(), EntryGlobal);
    if (settings.Platform == BookPlatform::Windows)
        access.AddEntry(WindowsName, EntryPlatform);
    if (settings.ContentsOrder == TocOrder::ByLinks)
        access.AddEntry(LinksName, EntryContentsOrder);
    // The key file's path goes into project images only; an image for another use leaves it out.
    if (imageFor == SettingsImageFor::Project && !settings.SigningKeyFile.isEmpty())
        access.AddEntry(settings.SigningKeyFile.toUtf8(), EntrySigningKey);
    access.FlushIndex();
}

void TeBookSet2::LoadFromStream(HostStream& host)
{
    TResFileAccess access(host);
    // Loaded explicitly, because ReadEntry would load the index itself but ignore a failure, and
    // the error would then only name a missing entry.
    if (access.LoadIndex() == 0)
        throw Error(QStringLiteral("The file holds no Pagewright container: %1").arg(access.LoadFailure()));
    LoadFromIndex(access);
}

void TeBookSet2::LoadFromIndex(TResFileAccess& access)
{
    // Working on a copy leaves the settings unchanged if a later step throws, and keeps what is
    // not read here, such as Global.
    TeBookSet2 loaded = *this;
    ReadRecord(access, EntrySourceInfo, loaded.SourceInfo);
    ReadRecord(access, EntryAboutInfo, loaded.AboutInfo);
    ReadRecord(access, EntryMenuOption, loaded.MenuOption);
    ReadRecord(access, EntryViewerOption, loaded.ViewerOption);
    // An absent tree overwrites the copied one with an empty array, so no tree of the previously
    // loaded settings remains.
    loaded.TocTree = access.ReadEntry(EntryTocTree, nullptr, EntryFilter::WithoutExtraData).value_or(QByteArray());
    loaded.SourceTree =
        access.ReadEntry(EntrySourceTree, nullptr, EntryFilter::WithoutExtraData).value_or(QByteArray());
    loaded.Platform = PlatformNamed(access.ReadEntry(EntryPlatform, nullptr, EntryFilter::WithoutExtraData));
    loaded.ContentsOrder = TocOrderNamed(access.ReadEntry(EntryContentsOrder, nullptr, EntryFilter::WithoutExtraData));
    loaded.SigningKeyFile = SigningKeyFileNamed(
        access.ReadEntry(EntrySigningKey, nullptr, EntryFilter::WithoutExtraData));
    *this = std::move(loaded);
}

void TeBookSet2::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    FileHost host(file);
    // Only errors from loading get the path put in front; the failure to open above names it
    // already.
    try {
        LoadFromStream(host);
    } catch (const Error& error) {
        throw Error(QStringLiteral("%1: %2").arg(path, error.message()));
    }
}

}  // namespace pw
