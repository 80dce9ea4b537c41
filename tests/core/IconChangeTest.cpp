// Replacing the viewer's icon image by byte search.
#include "Error.h"
#include "compile/IconChange.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// Builds small viewer and icon images in memory and checks how one icon is swapped for another
// inside the viewer's bytes. FindImageHeader gives the offset of the last 28 00 00 00 word, and
// ReplaceIcon relies on that position in both the viewer and the icon file, overwriting what
// follows the word's first byte. Filler in the builders must stay free of that word, or the
// expected offsets move. The word needs its explicit length because it contains zero bytes.
const QByteArray HeaderWord("\x28\x00\x00\x00", 4);

// A 32 x 32, 256-colour icon image: header word, then filler that holds no
// further header word.
QByteArray IconImage(char fill, qsizetype size = TIconChange::IconImageSize)
{
    return HeaderWord + QByteArray(size - 4, fill);
}

// An icon file: 6-byte file header, one 16-byte directory entry, the image.
QByteArray IconFile(const QByteArray& image)
{
    // The 6 + 16 bytes ahead of the image hold no header word, so the last one in the file is
    // normally the image's own at offset 22.
    return QByteArray("\x00\x00\x01\x00\x01\x00", 6) + QByteArray(16, '\x01') + image;
}

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("icon.ico");
    QFile file(path);
    // WriteOnly truncates, so a later case in the same folder replaces the earlier icon.ico
    // completely.
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A viewer image: program bytes, an earlier header word, then its icon at the end.
QByteArray ViewerImage()
{
    // The earlier word sits at 100 and the icon's at 100 + 4 + 50 = 154; a search stopping at the
    // first match would give 100.
    return QByteArray(100, 'P') + HeaderWord + QByteArray(50, 'Q') + IconImage('v');
}

}  // namespace

TEST(IconChange, FindsTheLastHeaderWordAboveOffsetOne)
{
    EXPECT_EQ(TIconChange::FindImageHeader(ViewerImage()), 154);
    EXPECT_EQ(TIconChange::FindImageHeader(QByteArray("ab") + HeaderWord), 2);
    EXPECT_EQ(TIconChange::FindImageHeader(HeaderWord + "xyz"), 0);  // offset 0 is never examined
    EXPECT_EQ(TIconChange::FindImageHeader("\x28\x00\x00"), 0);
    EXPECT_EQ(TIconChange::FindImageHeader({}), 0);
}

TEST(IconChange, ReplacesExactlyTheIconBytes)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray iconFile;
        QByteArray expectedTail;  // the 2215 bytes after the viewer's header byte
    };
    const QByteArray full = IconImage('n');
    // A 744-byte image supplies 743 bytes after its header byte; the remaining 2216 - 744 = 1472
    // bytes must become zero so that nothing of the old icon is left.
    const QByteArray small = IconImage('s', 766 - 22);
    QByteArray withLateWord = IconImage('w');
    // The last word now lies at image offset 1000, so copying starts at 1001 and yields 1215 bytes
    // followed by 1000 zeros.
    withLateWord.replace(1000, 4, HeaderWord);
    const Case cases[] = {
        {"2238-byte icon file", IconFile(full), full.mid(1)},
        {"16-colour icon file", IconFile(small),
         small.mid(1) + QByteArray(TIconChange::IconImageSize - small.size(), '\0')},
        {"header word again in the pixels", IconFile(withLateWord), withLateWord.mid(1001) + QByteArray(1000, '\0')},
        {"no header word at all", QByteArray(3000, 'z'), QByteArray(TIconChange::IconImageSize - 1, 'z')},
        {"more than one image's bytes", IconFile(full + "trailing"), full.mid(1)},
    };
    for (const Case& c : cases) {
        QByteArray viewer = ViewerImage();
        TIconChange change;
        EXPECT_TRUE(change.ReplaceIcon(viewer, WriteFile(dir, c.iconFile))) << c.what;
        EXPECT_EQ(viewer.size(), ViewerImage().size()) << c.what;
        EXPECT_EQ(viewer.left(155), ViewerImage().left(155)) << c.what;
        EXPECT_EQ(viewer.mid(155), c.expectedTail) << c.what;
    }
}

TEST(IconChange, LeavesAViewerWithoutHeaderAlone)
{
    QTemporaryDir dir;
    QByteArray viewer(5000, 'P');
    TIconChange change;
    EXPECT_FALSE(change.ReplaceIcon(viewer, WriteFile(dir, IconFile(IconImage('n')))));
    EXPECT_EQ(viewer, QByteArray(5000, 'P'));
}

TEST(IconChange, GrowsAViewerWhoseIconIsCutShort)
{
    QTemporaryDir dir;
    // The word at 10 has only its own four bytes, so replacing extends the array from 14 to 10 +
    // 2216 bytes.
    QByteArray viewer = QByteArray(10, 'P') + HeaderWord;
    TIconChange change;
    EXPECT_TRUE(change.ReplaceIcon(viewer, WriteFile(dir, IconFile(IconImage('n')))));
    EXPECT_EQ(viewer.size(), 10 + TIconChange::IconImageSize);
}

TEST(IconChange, MissingIconFileIsAnError)
{
    QByteArray viewer = ViewerImage();
    TIconChange change;
    EXPECT_THROW(change.ReplaceIcon(viewer, "/nonexistent/icon.ico"), Error);
    EXPECT_EQ(viewer, ViewerImage());
}
