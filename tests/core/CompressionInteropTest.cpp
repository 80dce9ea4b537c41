// Compressed images against an independent zlib decoder, damage that only a
// full check of the stream's end finds, and use from several threads.
#include "Error.h"
#include "container/StreamCodec.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace pw;

namespace {

QByteArray SamplePages()
{
    QByteArray pages;
    for (int i = 0; i < 20000; ++i)
        pages += "<p>entry " + QByteArray::number(i * 2654435761u % 9973) + "</p>\n";
    return pages;
}

// Qt's qUncompress reads a 4-byte big-endian length followed by a zlib stream.
QByteArray InflateWithQt(const QByteArray& image)
{
    const QByteArray stream = image.chopped(4);
    const qint32 length = qFromLittleEndian<qint32>(image.constData() + stream.size());
    QByteArray prefixed(4, '\0');
    qToBigEndian(length, prefixed.data());
    return qUncompress(prefixed + stream);
}

}  // namespace

// The viewer inflates with whatever zlib decoder it has: every level's stream
// must be plain RFC 1950, decodable by a decoder other than ours.
TEST(CompressionInterop, EveryLevelInflatesWithAnotherDecoder)
{
    const QByteArray pages = SamplePages();
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(InflateWithQt(CompressStream(pages, level)), pages) << level;
    EXPECT_TRUE(InflateWithQt(CompressStream({}, LevelSmallest)).isEmpty());
}

// The Adler-32 and the stream's end lie after the last plain byte, so only a
// decoder that reads on past the announced length notices damage there.
TEST(CompressionInterop, RefusesDamageAfterTheLastPlainByte)
{
    const QByteArray pages = SamplePages();
    const QByteArray good = CompressStream(pages, LevelDefault);
    const qsizetype adlerAt = good.size() - 4 - 4;
    QByteArray badAdler = good;
    badAdler[adlerAt + 3] = char(badAdler[adlerAt + 3] ^ 0x01);
    const QByteArray noAdler = good.left(adlerAt) + good.right(4);
    for (const QByteArray& image : {badAdler, noAdler})
        EXPECT_THROW(DecompressStream(image), Error);
}

TEST(CompressionInterop, ThreadsCompressAtOnceWithoutInterfering)
{
    const QByteArray pages = SamplePages();
    std::vector<QByteArray> results(4);
    std::vector<std::thread> threads;
    for (int level = 0; level < 4; ++level)
        threads.emplace_back([&, level] {
            for (int round = 0; round < 5; ++round)
                results[size_t(level)] = DecompressStream(CompressStream(pages, level));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const QByteArray& result : results)
        EXPECT_EQ(result, pages);
}
