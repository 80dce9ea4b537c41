// The compressed and enciphered images: sizes, edge cases, DES known answers.
#include "Error.h"
#include "container/StreamCodec.h"

#include "DesKnownAnswers.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace pw;

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

qint32 Trailer(const QByteArray& image)
{
    return qFromLittleEndian<qint32>(image.constData() + image.size() - 4);
}

// A key text that folds to exactly the 8 key bytes given: characters 1..7
// land in bytes 1..7 and the eighth in byte 0.
QByteArray KeyTextFor(const QByteArray& key)
{
    return key.mid(1) + key.left(1);
}

}  // namespace

TEST(Cipher, MatchesDesKnownAnswers)
{
    // A single block, enough of them for the bitsliced cipher, and enough
    // for it to share them out among the cores.
    for (int blocks : {1, 67, 700001}) {
        for (const DesKnownAnswer& c : DesKnownAnswers) {
            QByteArray stream = Hex(c.plain).repeated(blocks);
            ASSERT_TRUE(EncipherStream(stream, KeyTextFor(Hex(c.key))));
            EXPECT_TRUE(stream.first(8 * blocks) == Hex(c.cipher).repeated(blocks)) << c.key << " x" << blocks;
            EXPECT_EQ(Trailer(stream), 8 * blocks);
        }
    }
}

TEST(Cipher, ImageSizesFollowThePlainLength)
{
    for (int length : {0, 1, 7, 8, 9, 16, 17, 255, 256, 257, 5001, 5000003}) {
        QByteArray stream(length, 'x');
        ASSERT_TRUE(EncipherStream(stream, "pinebox"));
        EXPECT_EQ(stream.size(), (length + 7) / 8 * 8 + 4) << length;
        EXPECT_EQ(Trailer(stream), length);
        QByteArray plain;
        ASSERT_TRUE(DecipherStream(stream, plain, "pinebox"));
        EXPECT_TRUE(plain == QByteArray(length, 'x')) << length;
    }
}

TEST(Cipher, PadsWithZerosBeforeEnciphering)
{
    for (int length : {3, 301}) {
        QByteArray short_(length, 'a'), padded = short_ + QByteArray(8 - length % 8, '\0');
        const qsizetype blocksLength = padded.size();
        EncipherStream(short_, "k");
        EncipherStream(padded, "k");
        EXPECT_EQ(short_.first(blocksLength), padded.first(blocksLength)) << length;
    }
}

TEST(Cipher, KeyFolding)
{
    EXPECT_EQ(MakeCipherKey(""), CipherKey{});
    EXPECT_EQ(MakeCipherKey("a"), (CipherKey{0, 'a', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(MakeCipherKey("pinebox"), (CipherKey{0, 'p', 'i', 'n', 'e', 'b', 'o', 'x'}));
    EXPECT_EQ(MakeCipherKey("1234567890"), (CipherKey{'8', '1' + '9', '2' + '0', '3', '4', '5', '6', '7'}));
    // Characters p and p + 8 land in the same byte, so swapping them changes nothing.
    EXPECT_EQ(MakeCipherKey("abcdefghijk"), MakeCipherKey("ijcdefghabk"));
    EXPECT_EQ(MakeCipherKey(QByteArray(256, char(1)))[0], 32);
}

TEST(Cipher, WrongKeyGivesWrongBytesNotFailure)
{
    QByteArray stream = "the plain text";
    EncipherStream(stream, "pinebox");
    QByteArray plain;
    ASSERT_TRUE(DecipherStream(stream, plain, "pinefox"));
    EXPECT_EQ(plain.size(), 14);
    EXPECT_NE(plain, QByteArray("the plain text"));
}

// Images no encoder writes: the destination stays untouched.
TEST(Cipher, RefusesMalformedImages)
{
    QByteArray good = "sixteen bytes...";
    EncipherStream(good, "k");
    auto withTrailer = [&](qint32 length) {
        QByteArray image = good;
        qToLittleEndian(length, image.data() + image.size() - 4);
        return image;
    };
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("abc"),  // shorter than the length word
        good.left(good.size() - 1),  // cipher part not a multiple of 8
        withTrailer(-1),
        withTrailer(17),  // length negative or past the blocks
    };
    for (const QByteArray& image : cases) {
        QByteArray destination = "untouched";
        EXPECT_FALSE(DecipherStream(image, destination, "k")) << image.toHex().constData();
        EXPECT_EQ(destination, "untouched");
    }
}

TEST(Compression, EmptySourceGivesEmptyStreamAndZeroLength)
{
    const QByteArray image = CompressStream({}, LevelDefault);
    EXPECT_EQ(Trailer(image), 0);
    EXPECT_EQ(image.left(2), Hex("789c"));  // zlib header, default level
    EXPECT_TRUE(DecompressStream(image).isEmpty());
}

TEST(Compression, RoundTripsAtEveryLevelWithItsZlibHeader)
{
    const char* headers[] = {"7801", "7801", "789c", "78da"};
    QByteArray source;
    for (int i = 0; i < 5000; ++i)
        source += QByteArray::number(i * 7919 % 1000) + "<p>page</p>";
    for (int level = 0; level < 4; ++level) {
        const QByteArray image = CompressStream(source, level);
        EXPECT_EQ(image.left(2).toHex(), QByteArray(headers[level])) << level;
        EXPECT_EQ(Trailer(image), source.size());
        EXPECT_EQ(DecompressStream(image), source);
    }
}

TEST(Compression, LevelNoneWritesStoredBlocks)
{
    const QByteArray image = CompressStream("stored bytes", LevelNone);
    EXPECT_EQ(image[2] & 0x06, 0);  // first deflate block type 00: stored
    EXPECT_TRUE(image.contains("stored bytes"));
}

TEST(Compression, RefusesBadLevelsAndDamagedImages)
{
    EXPECT_THROW(CompressStream("x", 4), Error);
    EXPECT_THROW(CompressStream("x", -1), Error);

    const QByteArray good = CompressStream(QByteArray(1000, 'a'), LevelDefault);
    QByteArray longer = good, negative = good, damaged = good;
    qToLittleEndian(qint32(1001), longer.data() + longer.size() - 4);
    qToLittleEndian(qint32(-5), negative.data() + negative.size() - 4);
    damaged[3] = char(damaged[3] ^ 0xff);
    for (const QByteArray& image : {QByteArray("abc"), longer, negative, damaged, good.left(6) + good.right(4)})
        EXPECT_THROW(DecompressStream(image), Error) << image.toHex().constData();

    // A stream must end at the announced length: announcing fewer bytes
    // would hand out a part of the file as if it were all of it.
    QByteArray shorter = good;
    qToLittleEndian(qint32(10), shorter.data() + shorter.size() - 4);
    EXPECT_THROW(DecompressStream(shorter), Error);
}
