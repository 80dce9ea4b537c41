// The smaller parts of the viewer: icon image, window placement, reader
// settings, command line.
#include "Error.h"
#include "TestBook.h"
#include "viewer/IconImageDecoder.h"
#include "viewer/ReaderStore.h"
#include "viewer/ViewerArguments.h"
#include "viewer/WindowPlacement.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pw;
using namespace pw::viewer;

namespace {

// An icon image: header for width x width with `bits` per pixel, a colour
// table, pixels all of palette index 1 (or white), and a mask whose first
// row (the image's bottom row) is transparent.
QByteArray IconImage(int width, int bits)
{
    // The header starts as zeros and is filled in little-endian order whatever the host. Fields
    // not written below stay 0, among them the compression field at offset 16, where 0 means
    // uncompressed.
    QByteArray header(40, '\0');
    qToLittleEndian<quint32>(40, header.data());
    qToLittleEndian<qint32>(width, header.data() + 4);
    // An icon's header counts the colour rows and the mask rows together, so a 32-pixel image
    // states a height of 64.
    qToLittleEndian<qint32>(2 * width, header.data() + 8);
    qToLittleEndian<quint16>(1, header.data() + 12);
    qToLittleEndian<quint16>(quint16(bits), header.data() + 14);
    QByteArray table;
    if (bits <= 8) {
        // A palette entry takes four bytes, so the table is 64 bytes at 4 bits and 1024 at 8.
        // Index 0 stays black, so a decoder that misreads the index shows the wrong colour.
        table = QByteArray(4 << bits, '\0');
        table.replace(4, 4, QByteArray("\x10\x20\xf0\x00", 4));  // index 1: red 0xf0, green 0x20, blue 0x10
    }
    // Rows are padded to whole 32-bit words: 24 pixels at 24 bits are 576 bits, which is 18 words
    // or 72 bytes.
    const int stride = (width * bits + 31) / 32 * 4;
    QByteArray pixels;
    for (int y = 0; y < width; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            // At 4 bits two pixels share a byte, the left one in the high half, so each full byte
            // becomes 0x11. At 32 bits no branch applies and the pixels stay zero.
            if (bits == 4)
                row[x / 2] = char(row[x / 2] | (x % 2 ? 0x01 : 0x10));
            else if (bits == 8)
                row[x] = 1;
            else if (bits == 24)
                row.replace(3 * x, 3, QByteArray("\x10\x20\xf0", 3));
        }
        pixels += row;
    }
    const int maskStride = (width + 31) / 32 * 4;
    // A set mask bit means transparent. Rows are stored bottom up, so the 0xff row written first
    // belongs to y = width - 1.
    QByteArray mask = QByteArray(maskStride, '\xff') + QByteArray(maskStride * (width - 1), '\0');
    return header + table + pixels + mask;
}

}  // namespace

TEST(IconImage, DecodesByItsOwnHeader)
{
    for (const auto& [width, bits] : {std::pair{32, 8}, {16, 4}, {16, 8}, {32, 4}, {24, 24}}) {
        // The 64 bytes appended here must be ignored: the image ends where its header says, not
        // where the input ends.
        const QImage icon = DecodeIconImage(IconImage(width, bits) + QByteArray(64, '\0'));
        ASSERT_FALSE(icon.isNull()) << width << "x" << bits;
        EXPECT_EQ(icon.size(), QSize(width, width));
        // The comparison covers alpha as well, since qRgb sets it to 255, so the top row must also
        // come out opaque.
        EXPECT_EQ(icon.pixel(0, 0), qRgb(0xf0, 0x20, 0x10)) << width << "x" << bits;
        EXPECT_EQ(qAlpha(icon.pixel(0, width - 1)), 0) << "bottom row masked";
    }
}

TEST(IconImage, TheViewersOwnIconDecodes)
{
    const QImage icon = DecodeIconImage(test::ViewerIconImage());
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
}

TEST(IconImage, RefusesWhatItCannotDecode)
{
    const QByteArray good = IconImage(32, 8);
    // Patches a copy in place, so the length stays right and the changed field alone can cause the
    // refusal.
    auto patched = [&](qsizetype at, QByteArray bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
    // In order: no data, a header one byte short, a mask one byte short, header size 41, width 0,
    // a huge width, height -1, 16 bits per pixel and a compression value of 1. The last is a
    // 32-bit image cut to 2216 bytes, exactly the length of the good 8-bit one (40 + 1024 + 1024 +
    // 128), though its own pixels need 4096.
    for (const QByteArray& bad :
         {QByteArray(), good.left(39), good.left(good.size() - 1), patched(0, QByteArray("\x29\0\0\0", 4)),
          patched(4, QByteArray("\0\0\0\0", 4)), patched(4, QByteArray("\xff\xff\xff\x7f", 4)),
          patched(8, QByteArray("\xff\xff\xff\xff", 4)), patched(14, QByteArray("\x10\0", 2)),
          patched(16, QByteArray("\1\0\0\0", 4)), IconImage(32, 32).left(2216)})
        EXPECT_TRUE(DecodeIconImage(bad).isNull());
}

TEST(WindowPlacement, FollowsTheRecordAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        std::function<void(TViewerOption&)> set;
        bool fullScreen;
        QRect geometry;
    } cases[] = {
        {"new project: default size, centred", [](TViewerOption&) {}, false, QRect(560, 240, 800, 600)},
        {"full screen",
         [](TViewerOption& o) {
             // The default size has to be switched off first. The next case leaves it on and gets
             // an ordinary 800 x 600 window although full screen is set.
             o.SetDefaultSize(false);
             o.SetFullScreen(true);
         },
         true, screen},
        {"default size wins over full screen", [](TViewerOption& o) { o.SetFullScreen(true); }, false,
         QRect(560, 240, 800, 600)},
        {"custom size and place",
         [](TViewerOption& o) {
             o.SetDefaultSize(false);
             o.SetDefaultPos(false);
             o.SetWinWidth(640);
             o.SetWinHeight(480);
             o.SetPosX(10);
             o.SetPosY(20);
         },
         false, QRect(10, 20, 640, 480)},
        {"screen centre",
         [](TViewerOption& o) {
             // The size is left at its default, so the window sits at (1920 - 800) / 2 = 560 and
             // (1080 - 600) / 2 = 240.
             o.SetDefaultPos(false);
             o.SetScreenCenter(true);
         },
         false, QRect(560, 240, 800, 600)},
        {"hostile size and place",
         [](TViewerOption& o) {
             // Size is limited before place: width -5 is raised to 200 and the height cut to 1080.
             // Then x can be at most 1920 - 200 = 1720 and y at least 0, so the whole window stays
             // visible.
             o.SetDefaultSize(false);
             o.SetDefaultPos(false);
             o.SetWinWidth(-5);
             o.SetWinHeight(INT32_MAX);
             o.SetPosX(INT32_MAX);
             o.SetPosY(INT32_MIN);
         },
         false, QRect(1720, 0, 200, 1080)},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh option, so no setting carries over to the next.
        TViewerOption option = TViewerOption::NewProject();
        c.set(option);
        const WindowPlacement placement = PlaceWindow(option, screen);
        EXPECT_EQ(placement.FullScreen, c.fullScreen) << c.what;
        EXPECT_EQ(placement.Geometry, c.geometry) << c.what;
    }
}

TEST(ReaderStore, KeepsBookmarksAndGeometryPerBook)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("viewer.ini");
    {
        // This scope ends before the file is read again, because QSettings writes its pending
        // changes when it is destroyed.
        QSettings settings(file, QSettings::IniFormat);
        ReaderStore book(settings, "{id-1}", "/books/a.exe");
        // Same path as the first book but another id, so the two must not share entries. The slash
        // matters because QSettings treats it as a group separator in keys.
        ReaderStore other(settings, "{id/2}", "/books/a.exe");
        ReaderStore noId(settings, "", "/books/b.exe");
        book.AddBookmark({"Start", "index.html"});
        book.AddBookmark({"Watering", "chapter\\second.html#top"});
        book.AddBookmark({"Third", "x.html"});
        // The page differs from the first bookmark in letter case alone and still counts as the
        // same page.
        EXPECT_FALSE(book.AddBookmark({"Start again", "INDEX.html"})) << "one bookmark a page";
        book.RenameBookmark(1, "Water");
        book.RemoveBookmark(2);
        // There is no bookmark 7, and removing it must change nothing.
        book.RemoveBookmark(7);
        book.SetWindowGeometry("geometry");
        other.AddBookmark({"Other", "o.html"});
        noId.AddBookmark({"No id", "n.html"});
    }
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(ReaderStore(settings, "{id-1}", "").Bookmarks(),
              (QList<Bookmark>{{"Start", "index.html"}, {"Water", "chapter\\second.html#top"}}));
    EXPECT_EQ(ReaderStore(settings, "{id-1}", "").WindowGeometry(), "geometry");
    EXPECT_EQ(ReaderStore(settings, "{id/2}", "").Bookmarks(), (QList<Bookmark>{{"Other", "o.html"}}));
    // A book without an id is found again from another folder, so its file name identifies it and
    // not its full path.
    EXPECT_EQ(ReaderStore(settings, "", "/elsewhere/b.exe").Bookmarks(), (QList<Bookmark>{{"No id", "n.html"}}));
    EXPECT_TRUE(ReaderStore(settings, "{id-3}", "").Bookmarks().isEmpty());
}

TEST(ViewerArguments, ParsesBookPageAndRender)
{
    // The list carries no program name, so its first plain word is the book.
    const ViewerArguments parsed = ParseViewerArguments({"my.exe", "--page", "a\\b.html", "--render", "out.png"});
    EXPECT_EQ(parsed.BookPath, "my.exe");
    EXPECT_EQ(parsed.Page, "a\\b.html");
    EXPECT_EQ(parsed.RenderPath, "out.png");
    EXPECT_FALSE(parsed.RenderWindow);
    EXPECT_TRUE(ParseViewerArguments({"--render-window", "w.png"}).RenderWindow);
    EXPECT_TRUE(ParseViewerArguments({"--help"}).Help);
    EXPECT_TRUE(ParseViewerArguments({"--version"}).Version);
    EXPECT_TRUE(ParseViewerArguments({}).BookPath.isEmpty());
    // Refused are an option without its value, an unknown option and a second book.
    for (const QStringList& bad : {QStringList{"--page"}, QStringList{"--bogus"}, QStringList{"a", "b"}})
        EXPECT_THROW(ParseViewerArguments(bad), Error);
}
