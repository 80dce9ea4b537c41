// The settings records' byte images and the settings image in a container.
#include "Error.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "container/SettingsImage.h"
#include "format/SettingsLayout.h"

#include <QTemporaryDir>
#include <ctime>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// The image tests start from this one sample, so its values are tied to expectations further down:
// "file tree stream" is 16 bytes and "contents stream" 15, the sizes expected in the index.
// Changing either text means changing those numbers. The platform, the contents order and the
// signing key file keep their defaults here, which is why none of them shows up as an entry in
// that index.
TeBookSet2 SampleSettings()
{
    TeBookSet2 settings;
    settings.SourceInfo.SetSourceFolder("/home/author/site");
    settings.SourceInfo.SetStartFile("index.html");
    settings.SourceInfo.SetOutputFile("/home/author/site/eBook.exe");
    settings.SourceInfo.SetCompressLevel(2);
    settings.SourceInfo.SetEnableToc(true);
    settings.AboutInfo.SetAuthor(QStringLiteral("Zoë Author"));
    settings.AboutInfo.SetBookId("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    // The line break and the Chinese text make the round trip prove that neither is changed on the
    // way.
    settings.AboutInfo.SetMisc(QStringLiteral("line one\r\n第二行"));
    settings.AboutInfo.SetBuildTime(QDateTime(QDate(2006, 3, 14), QTime(9, 5, 7, 42)));
    settings.ViewerOption = TViewerOption::NewProject();
    settings.ViewerOption.SetTitle("My Book");
    settings.MenuOption.SetCopy(true);
    settings.Global = TGlobalInfo(2.1);
    settings.SourceTree = "file tree stream";
    settings.TocTree = "contents stream";
    return settings;
}

// The host starts out holding the prefix and the image is written behind it, so the result is the
// prefix followed by the container. An empty prefix gives the bytes of a project, a filled one the
// layout of a book.
QByteArray ImageOf(const TeBookSet2& settings, const QByteArray& prefix = {})
{
    MemoryHost host(prefix);
    WriteProjectImage(host, settings);
    return host.TakeBytes();
}

// Compares the records byte by byte, so padding and unused bytes count too. Global is left out
// because loading does not bring it back. The platform, the contents order and the key file are
// not compared here either; their own tests check them. A mismatch is reported without ending the
// calling test.
void ExpectSameSettings(const TeBookSet2& a, const TeBookSet2& b)
{
    EXPECT_EQ(a.SourceInfo.Bytes(), b.SourceInfo.Bytes());
    EXPECT_EQ(a.AboutInfo.Bytes(), b.AboutInfo.Bytes());
    EXPECT_EQ(a.ViewerOption.Bytes(), b.ViewerOption.Bytes());
    EXPECT_EQ(a.MenuOption.Bytes(), b.MenuOption.Bytes());
    EXPECT_EQ(a.SourceTree, b.SourceTree);
    EXPECT_EQ(a.TocTree, b.TocTree);
}

}  // namespace

TEST(Records, NewProjectViewerOptionBytes)
{
    using namespace settings::ViewerOption;
    // Starting from zeros makes the comparison cover the whole record: a byte set anywhere else
    // fails the test as much as a wrong size or flag does.
    QByteArray expected(Size, '\0');
    qToLittleEndian(qint32(600), expected.data() + WinHeight.offset);
    qToLittleEndian(qint32(800), expected.data() + WinWidth.offset);
    for (const settings::Field& flag : {DefaultSize, DefaultPos, NoTitle, NoIcon, NoSplash})
        expected[flag.offset] = 1;
    EXPECT_EQ(TViewerOption::NewProject().Bytes(), expected);
}

TEST(Records, MenuOptionByteZeroIsAlwaysOne)
{
    // The lowest byte is 1 whatever value comes in, so 0 turns into 1 and 0x01010100 into
    // 0x01010101. The other three bytes are the switches for print, copy and view source.
    EXPECT_EQ(TMenuOption().Value(), 1);
    EXPECT_EQ(TMenuOption::FromValue(0).Value(), 1);
    const TMenuOption all = TMenuOption::FromValue(0x01010100);
    EXPECT_EQ(all.Value(), 0x01010101);
    EXPECT_TRUE(all.Print() && all.Copy() && all.ViewSource());
    TMenuOption print;
    print.SetPrint(true);
    // Print is the second byte. The length 4 has to be given because the literal holds zero bytes,
    // at which a plain C string would end.
    EXPECT_EQ(print.Bytes(), QByteArray("\x01\x01\x00\x00", 4));
}

TEST(Records, GlobalHoldsVersionAndMarker)
{
    using namespace settings::GlobalInfo;
    QByteArray expected(Size, '\0');
    const double version = 2.1;
    std::memcpy(expected.data() + ProgramVersion, &version, 8);  // little-endian machine
    expected[Always1] = 1;
    EXPECT_EQ(TGlobalInfo(2.1).Bytes(), expected);
}

// A short text is stored as one length byte and up to 255 bytes of UTF-8, 256 bytes in all. The
// limit counts bytes, not characters, and a character that does not fit whole is dropped.
TEST(Records, ShortTextsAreCutTo255BytesOnACharacterBoundary)
{
    TViewerOption option;
    option.SetTitle(QString(300, 't'));
    // The cast is needed where char is signed: the length byte 255 would otherwise compare as -1.
    EXPECT_EQ(quint8(option.Bytes()[0]), 255);
    EXPECT_EQ(option.Title(), QString(255, 't'));

    option.SetTitle(QString(100, QChar(0x00e9)));  // two bytes each
    EXPECT_EQ(quint8(option.Bytes()[0]), 200);
    // 254 letters and a two-byte letter make 256 bytes. Cutting at 255 would leave half of the
    // last letter, so the text ends at 254.
    option.SetTitle(QString(254, 'x') + QChar(0x00e9));  // the last one would need byte 256
    EXPECT_EQ(option.Title(), QString(254, 'x'));
    // Byte 0 is the length and bytes 1 to 254 are the letters, so byte 255 is the unused end of
    // the title. The 256 bytes after it belong to the next field, which a title that is too long
    // must not reach.
    EXPECT_EQ(option.Bytes().mid(255, 257), QByteArray(257, '\0'));  // rest of the field and the next one
}

TEST(Records, MiscKeeps5119CodeUnitsAndAClosingZero)
{
    TAboutInfo about;
    about.SetMisc(QString(6000, 'm'));
    EXPECT_EQ(about.Misc(), QString(5119, 'm'));
    const QByteArray bytes = about.Bytes();
    using namespace settings::AboutInfo;
    // Misc is UTF-16, two bytes a unit, hence the doubling. The last unit kept reads 'm', 0 in
    // little-endian order. From there to the end of the record everything must be zero: the
    // closing zero, and the build time, which was never set.
    const qsizetype end = Misc.offset + 2 * MiscMaxUnits;  // after the last unit kept
    EXPECT_EQ(bytes.mid(end - 2, 2), QByteArray("m\0", 2));
    EXPECT_EQ(bytes.mid(end, Size - end), QByteArray(Size - end, '\0'));

    // The emoji takes two UTF-16 units, so the text has 5120, one more than fits. Keeping 5119
    // would leave half a pair, so both halves go and 5118 units stay.
    about.SetMisc(QString(5118, 'm') + QStringLiteral("\U0001F600"));  // a pair across the limit
    EXPECT_EQ(about.Misc(), QString(5118, 'm'));
    about.SetMisc(QStringLiteral("短い"));
    EXPECT_EQ(about.Misc(), QStringLiteral("短い"));  // shorter text clears the longer one
}

TEST(Records, BuildTimeIsDaysSince1899)
{
    TAboutInfo about;
    about.SetBuildTime(QDateTime(QDate(2006, 3, 14), QTime(12, 0)));
    double days;
    // The build time is the last 8 bytes of the 11536-byte record. They are read as an integer
    // first, to put the byte order right, and then copied into a double.
    const quint64 bits = qFromLittleEndian<quint64>(about.Bytes().constData() + 11528);
    std::memcpy(&days, &bits, 8);
    // Day 0 is 30 December 1899 and the fraction is the time of day, so noon adds .5 to the day
    // number 38790.
    EXPECT_DOUBLE_EQ(days, 38790.5);
    EXPECT_EQ(FromDays(38790.5), QDateTime(QDate(2006, 3, 14), QTime(12, 0)));
    EXPECT_EQ(FromDays(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_FALSE(FromDays(std::nan("")).isValid());
    // The value is less than a microsecond short of midnight, so rounding to milliseconds gives a
    // full 24 hours. No time of day can hold that, and it has to carry into the next date.
    EXPECT_EQ(FromDays(38790.99999999999), QDateTime(QDate(2006, 3, 15), QTime(0, 0)));  // rounds into the next day
    // Not a number and a day count beyond the range of dates both give an invalid date and time
    // instead of an arbitrary one.
    EXPECT_FALSE(FromDays(1e300).isValid());
}

// The stored time is wall-clock time: a day on which the clocks change keeps
// its hours.
TEST(Records, BuildTimeKeepsWallClockOnClockChangeDays)
{
    // A null result means TZ was not set at all, which differs from set but empty. The restore
    // below keeps the two apart, so later tests run in the zone they would have had.
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library takes up a changed TZ when tzset is called, so the call follows both the
    // change and the restore.
    tzset();
    const QDateTime afternoon(QDate(2006, 3, 26), QTime(13, 0));  // clocks went forward at 02:00
    const QDateTime read = FromDays(ToDays(afternoon));
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
    // 26 March is 12 days after day 38790, hence 38802. Only 12 hours had passed since midnight
    // that day, so counting elapsed time would store 12/24 instead of 13/24.
    EXPECT_DOUBLE_EQ(ToDays(afternoon), 38802.0 + 13.0 / 24);
    EXPECT_EQ(read.time(), QTime(13, 0));
}

TEST(SettingsImage, EntriesInOrderAndIdenticalWhenWrittenTwice)
{
    const TeBookSet2 settings = SampleSettings();
    MemoryHost host(ImageOf(settings));
    // The same settings written a second time give the same bytes, so nothing that changes between
    // runs, such as the current time, may enter the image.
    EXPECT_EQ(host.Bytes(), ImageOf(settings));
    TResFileAccess reader(host);
    ASSERT_GT(reader.LoadIndex(), 0);
    QStringList names;
    for (const TResEntry& entry : reader.Index().Entries())
        names << entry.Name + ":" + QString::number(entry.Size);
    // The order is part of the expectation as well as the sizes. The records have fixed sizes,
    // while the two trees are as long as their streams.
    EXPECT_EQ(names, QStringList({"SourceInfo:771", "SourceTree:16", "TOCTree:15", "AboutInfo:11536", "MenuOption:4",
                                  "ViewerOption:792", "Global:16"}));
}

TEST(SettingsImage, ReadsBackTheSameFromAProjectAndFromABook)
{
    const TeBookSet2 settings = SampleSettings();
    // 5000 foreign bytes stand in front of the container in the second round, as a viewer does in
    // a book. Loading must find the container without being told where it starts.
    for (const QByteArray& prefix : {QByteArray(), QByteArray(5000, 'P')}) {
        MemoryHost host(ImageOf(settings, prefix));
        TeBookSet2 loaded;
        loaded.LoadFromStream(host);
        ExpectSameSettings(loaded, settings);
        EXPECT_EQ(loaded.Global.Bytes(), TGlobalInfo().Bytes());  // not read back
        EXPECT_EQ(loaded.AboutInfo.Misc(), QStringLiteral("line one\r\n第二行"));
    }
}

TEST(SettingsImage, TreesAreLeftOutWhenEmptyAndClearedOnReading)
{
    TeBookSet2 settings = SampleSettings();
    settings.TocTree.clear();
    MemoryHost host(ImageOf(settings));
    // The settings are filled before loading, because the missing entry must empty the old
    // contents stream. With fresh settings the test would pass even if loading left that field
    // alone.
    TeBookSet2 loaded = SampleSettings();  // holds a contents stream before
    loaded.LoadFromStream(host);
    EXPECT_TRUE(loaded.TocTree.isEmpty());
    EXPECT_EQ(loaded.SourceTree, "file tree stream");
}

TEST(SettingsImage, RefusesBrokenImagesNamingTheEntryAndChangesNothing)
{
    // Builds a container from hand-picked entries, which lets a case leave one out or give it a
    // wrong size. The index is flushed after the last entry, since it has to list them all.
    const auto imageWith = [](const QList<std::pair<QString, QByteArray>>& entries) {
        MemoryHost host;
        TResFileAccess writer(host);
        for (const auto& [name, bytes] : entries)
            writer.AddEntry(bytes, name);
        writer.FlushIndex();
        return host.TakeBytes();
    };
    using namespace settings;
    // Zero-filled records of the right size serve as the good entries, so that each container
    // below differs from a loadable one in a single point.
    const QByteArray source(SourceInfo::Size, '\0'), about(AboutInfo::Size, '\0'), menu(MenuOption::Size, '\0'),
        viewer(ViewerOption::Size, '\0');
    struct Case {
        QByteArray image;
        const char* message;
    };
    // The wrong sizes are made by adding one byte, 771 to 772, and by cutting a record to 10. The
    // key path holds the byte FF, which is not valid UTF-8, so the message shows it
    // percent-encoded, with each slash as %2F.
    const Case cases[] = {
        {"no container here", "no Pagewright container"},
        {imageWith({{"SourceInfo", source}, {"AboutInfo", about}, {"MenuOption", menu}}),
         "\"ViewerOption\" is missing"},
        {imageWith(
             {{"SourceInfo", source + "x"}, {"AboutInfo", about}, {"MenuOption", menu}, {"ViewerOption", viewer}}),
         "\"SourceInfo\" holds 772 bytes instead of 771"},
        {imageWith(
             {{"SourceInfo", source}, {"AboutInfo", about.left(10)}, {"MenuOption", menu}, {"ViewerOption", viewer}}),
         "\"AboutInfo\" holds 10 bytes"},
        {imageWith({{"SourceInfo", source},
                    {"AboutInfo", about},
                    {"MenuOption", menu},
                    {"ViewerOption", viewer},
                    {"Platform", "beos"}}),
         "\"Platform\" names an unknown system: beos"},
        {imageWith({{"SourceInfo", source},
                    {"AboutInfo", about},
                    {"MenuOption", menu},
                    {"ViewerOption", viewer},
                    {"ContentsOrder", "alphabet"}}),
         "\"ContentsOrder\" names an unknown order: alphabet"},
        {imageWith({{"SourceInfo", source},
                    {"AboutInfo", about},
                    {"MenuOption", menu},
                    {"ViewerOption", viewer},
                    {"SigningKey", "/keys/\xFF.pwkey"}}),
         "\"SigningKey\" names no file: %2Fkeys%2F%FF.pwkey"},
    };
    for (const Case& c : cases) {
        MemoryHost host(c.image);
        // Loading must change all or nothing. The cases with a bad extra entry hold four good
        // zero-filled records, so a loader that stored each record as it read it would already
        // have overwritten the sample values.
        TeBookSet2 loaded = SampleSettings();
        try {
            loaded.LoadFromStream(host);
            // Reports the failure and carries on, so the comparison below and the remaining cases
            // still run.
            ADD_FAILURE() << c.message;
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(c.message)) << error.what();
        }
        ExpectSameSettings(loaded, SampleSettings());
    }
}

// The platform is an entry of its own, written only for Windows, so that a
// Linux project keeps its bytes and older readers pass over it.
TEST(SettingsImage, ThePlatformIsStoredOnlyForWindows)
{
    for (const BookPlatform platform : {BookPlatform::Linux, BookPlatform::Windows}) {
        TeBookSet2 settings = SampleSettings();
        settings.Platform = platform;
        MemoryHost host(ImageOf(settings));
        TResFileAccess reader(host);
        ASSERT_GT(reader.LoadIndex(), 0);
        const std::optional<QByteArray> stored = reader.ReadEntry(QStringLiteral("Platform"));
        EXPECT_EQ(stored, platform == BookPlatform::Windows ? std::optional<QByteArray>("windows") : std::nullopt);
        TeBookSet2 loaded;
        // Starts from the opposite platform, so the value has to come from loading. For Linux this
        // means that a missing entry sets Linux and does not keep what was there.
        loaded.Platform = platform == BookPlatform::Windows ? BookPlatform::Linux : BookPlatform::Windows;
        loaded.LoadFromStream(host);
        EXPECT_EQ(loaded.Platform, platform);
    }
}

// The contents order by links is an entry of its own; a project without it
// (every project made before it) orders by folders and keeps its bytes.
TEST(SettingsImage, TheContentsOrderIsStoredOnlyByLinks)
{
    for (const TocOrder order : {TocOrder::ByFolders, TocOrder::ByLinks}) {
        TeBookSet2 settings = SampleSettings();
        settings.ContentsOrder = order;
        MemoryHost host(ImageOf(settings));
        TResFileAccess reader(host);
        ASSERT_GT(reader.LoadIndex(), 0);
        EXPECT_EQ(reader.ReadEntry(QStringLiteral("ContentsOrder")),
                  order == TocOrder::ByLinks ? std::optional<QByteArray>("links") : std::nullopt);
        TeBookSet2 loaded;
        // As with the platform, the opposite order is set first, so a missing entry must bring
        // back the order by folders.
        loaded.ContentsOrder = order == TocOrder::ByLinks ? TocOrder::ByFolders : TocOrder::ByLinks;
        loaded.LoadFromStream(host);
        EXPECT_EQ(loaded.ContentsOrder, order);
    }
}

// The signing key file is a project's alone: its path (never the key) is
// saved and read back, but a book, which its readers get, does not tell
// where its author keeps a key. A project without the entry (every one
// made before it) signs nothing.
TEST(SettingsImage, TheSigningKeyFileIsKeptByProjectsOnly)
{
    // The accent and the spaces check that the path is stored as plain UTF-8 and comes back
    // unchanged.
    const QString keyFile = QStringLiteral("/home/zoë/keys/Kitchen Garden Press.pwkey");
    for (const QString& path : {keyFile, QString()}) {
        for (const SettingsImageFor imageFor : {SettingsImageFor::Project, SettingsImageFor::Book}) {
            TeBookSet2 settings = SampleSettings();
            settings.SigningKeyFile = path;
            MemoryHost host;
            WriteProjectImage(host, settings, imageFor);
            // Of the four combinations only a project with a path stores the entry. The other
            // three must have none, not an empty one.
            const bool kept = imageFor == SettingsImageFor::Project && !path.isEmpty();
            TResFileAccess reader(host);
            ASSERT_GT(reader.LoadIndex(), 0);
            EXPECT_EQ(reader.ReadEntry(QStringLiteral("SigningKey")),
                      kept ? std::optional(path.toUtf8()) : std::nullopt);
            TeBookSet2 loaded;
            // A path left over from settings loaded before must be cleared when the image has no
            // entry, or the next project would take over a key file that is not its own.
            loaded.SigningKeyFile = QStringLiteral("/stale.pwkey");
            loaded.LoadFromStream(host);
            EXPECT_EQ(loaded.SigningKeyFile, kept ? path : QString());
        }
    }
    // The key path is set but the image is written for a book, and the bytes must equal those of
    // settings without a path. So the path leaves no trace elsewhere in the image either.
    EXPECT_EQ(ImageOf(SampleSettings()), [] {
        TeBookSet2 settings = SampleSettings();
        settings.SigningKeyFile = QStringLiteral("/keys/press.pwkey");
        MemoryHost host;
        WriteProjectImage(host, settings, SettingsImageFor::Book);
        return host.TakeBytes();
    }()) << "a book's settings image is a project's without the key file";
}

TEST(SettingsImage, LoadFromFileNamesAnUnreadableFile)
{
    QTemporaryDir dir;
    TeBookSet2 settings;
    // The temporary folder is new, so the file cannot exist. The failed open must come out as an
    // Error, not as settings silently left at their defaults.
    EXPECT_THROW(settings.LoadFromFile(dir.filePath("missing.ebp")), Error);
}
