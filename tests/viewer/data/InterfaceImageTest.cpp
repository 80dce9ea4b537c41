// The built viewer image "interface.dll": the icon image at its very end is
// what the compile's icon replacement finds and overwrites.
#include "TestBook.h"
#include "compile/IconChange.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;

TEST(InterfaceImage, TheIconHeaderIsTheLastAndReplacingChangesOnlyTheIcon)
{
    QFile file(QStringLiteral(PW_VIEWER_IMAGE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << PW_VIEWER_IMAGE;
    const QByteArray image = file.readAll();
    const qsizetype iconAt = image.size() - TIconChange::IconImageSize;
    ASSERT_TRUE(image.endsWith(test::ViewerIconImage()));
    EXPECT_EQ(TIconChange::FindImageHeader(image), iconAt);

    // A 2238-byte icon file: 6-byte header, one 16-byte directory entry, a
    // 16-colour 32 x 32 image of 40 + 64 + 512 + 128 bytes, padding.
    QByteArray icon = QByteArray("\0\0\1\0\1\0", 6) + QByteArray(16, '\x07') + QByteArray("\x28\0\0\0", 4);
    icon += QByteArray(2238 - icon.size(), '\x5c');
    QTemporaryDir dir;
    const QString iconPath = test::WriteFile(dir.filePath("book.ico"), icon);

    QByteArray replaced = image;
    TIconChange change;
    ASSERT_TRUE(change.ReplaceIcon(replaced, iconPath));
    EXPECT_EQ(change.HeaderOffset(), iconAt);
    ASSERT_EQ(replaced.size(), image.size());
    EXPECT_EQ(replaced.left(iconAt + 1), image.left(iconAt + 1));
    EXPECT_EQ(replaced.mid(iconAt + 1), icon.mid(23, TIconChange::IconImageSize - 1));
}
