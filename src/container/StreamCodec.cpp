// Compression in the zlib format (libdeflate, which measured fastest; zlib
// only to read part of a stream) and the DES-ECB payload cipher (bitsliced,
// nettle's for the smallest payloads).
#include "container/StreamCodec.h"

#include "Error.h"
#include "format/BitsliceDes.h"

#include <QtEndian>
#include <array>
#include <libdeflate.h>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>
#include <nettle/des.h>
#include <zlib.h>

namespace pw {

namespace {

constexpr qsizetype LengthWordSize = 4;
constexpr qsizetype MaxPlainLength = std::numeric_limits<qint32>::max();
// Deflate cannot expand data more than 1032:1; a larger claim is a lie.
constexpr qint64 MaxInflateRatio = 1032;

constexpr std::array<int, 4> ZlibLevels = {0, 1, 6, 9};

struct DeflateDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using CompressorPtr = std::unique_ptr<libdeflate_compressor, DeflateDeleter>;
using DecompressorPtr = std::unique_ptr<libdeflate_decompressor, DeflateDeleter>;

// libdeflate's (de)compressors are costly to set up and not shareable
// between threads, so each thread keeps its own for its whole life.
libdeflate_compressor& Compressor(int level)
{
    if (level < 0 || level >= int(ZlibLevels.size()))
        throw Error(QStringLiteral("Unknown compression level %1").arg(level));
    thread_local std::array<CompressorPtr, ZlibLevels.size()> compressors;
    auto& compressor = compressors[size_t(level)];
    if (!compressor)
        compressor.reset(libdeflate_alloc_compressor(ZlibLevels[size_t(level)]));
    if (!compressor)
        throw Error(QStringLiteral("Not enough memory to compress"));
    return *compressor;
}

libdeflate_decompressor& Decompressor()
{
    thread_local DecompressorPtr decompressor;
    if (!decompressor)
        decompressor.reset(libdeflate_alloc_decompressor());
    if (!decompressor)
        throw Error(QStringLiteral("Not enough memory to decompress"));
    return *decompressor;
}

// Fills all of `plain` from a zlib stream that libdeflate found too long for
// the announced length. libdeflate cannot stop early, so zlib inflates just
// that far; a stream that ends exactly there lacks its Adler-32, which
// libdeflate may have misread as deflate data.
void InflatePastAnnouncedLength(QByteArrayView packed, QByteArray& plain)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw Error(QStringLiteral("Decompression could not start"));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = uInt(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(plain.data());
    zs.avail_out = uInt(plain.size());
    int status = Z_OK;
    while (zs.avail_out > 0 && status == Z_OK)
        status = inflate(&zs, Z_FINISH);
    const uInt missing = zs.avail_out;
    inflateEnd(&zs);
    if (missing > 0 || status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR)
        throw Error(QStringLiteral("Compressed data is damaged"));
}

void AppendInt32(QByteArray& bytes, qint32 value)
{
    const qint32 le = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&le), LengthWordSize);
}

qint32 TrailingInt32(QByteArrayView bytes)
{
    return qFromLittleEndian<qint32>(bytes.data() + bytes.size() - LengthWordSize);
}

// Below this many bytes one bitsliced batch costs more than nettle's
// block-by-block DES (bench/codec_bench); from here on it is faster.
constexpr size_t BitsliceFrom = 256;
// From this size a payload is shared out among all cores: ECB blocks are
// independent, so the bytes are the same, and a large file that is packed
// while the other cores have nothing left to do is done sooner.
constexpr size_t SharedFrom = 4 << 20;
constexpr size_t LargestBatch = 4096;

enum class Direction { Encipher, Decipher };

void RunBitslice(const BitsliceDes& des, Direction direction, const uint8_t* in, uint8_t* out, size_t length)
{
    if (direction == Direction::Encipher)
        des.Encipher(in, out, length);
    else
        des.Decipher(in, out, length);
}

// Parts of whole batches, one per core, the first on this thread. A helper
// thread that cannot start leaves its part to this one.
void RunShared(const BitsliceDes& des, Direction direction, const uint8_t* in, uint8_t* out, size_t length)
{
    const size_t parts = std::max(1u, std::thread::hardware_concurrency());
    const size_t part = (length / parts + LargestBatch - 1) / LargestBatch * LargestBatch;
    const auto runPart = [&](size_t start) {
        RunBitslice(des, direction, in + start, out + start, std::min(part, length - start));
    };
    std::vector<std::thread> helpers;
    for (size_t start = part; start < length; start += part) {
        try {
            helpers.emplace_back(runPart, start);
        } catch (const std::system_error&) {
            runPart(start);
        }
    }
    runPart(0);
    for (std::thread& helper : helpers)
        helper.join();
}

// DES-ECB over `length` bytes, a multiple of 8; `in` may be `out`.
void RunDes(Direction direction, const CipherKey& key, const uint8_t* in, uint8_t* out, size_t length)
{
    if (length >= BitsliceFrom) {
        const BitsliceDes des(key.data());
        if (length >= SharedFrom)
            RunShared(des, direction, in, out, length);
        else
            RunBitslice(des, direction, in, out, length);
        return;
    }
    des_ctx ctx;
    des_set_key(&ctx, key.data());  // weak keys are still keys; the answer is ignored
    if (direction == Direction::Encipher)
        des_encrypt(&ctx, length, out, in);
    else
        des_decrypt(&ctx, length, out, in);
}

}  // namespace

QByteArray CompressStream(QByteArrayView source, int level)
{
    libdeflate_compressor& compressor = Compressor(level);
    if (source.size() > MaxPlainLength)
        throw Error(QStringLiteral("Cannot compress 2 GiB or more at once"));
    const size_t bound = libdeflate_zlib_compress_bound(&compressor, size_t(source.size()));
    QByteArray image(qsizetype(bound) + LengthWordSize, Qt::Uninitialized);
    const size_t length = libdeflate_zlib_compress(&compressor, source.data(),
                                                   size_t(source.size()), image.data(), bound);
    if (length == 0)
        throw Error(QStringLiteral("Compression failed"));
    image.resize(qsizetype(length));
    AppendInt32(image, qint32(source.size()));
    return image;
}

QByteArray DecompressStream(QByteArrayView image)
{
    if (image.size() < LengthWordSize)
        throw Error(QStringLiteral("Compressed data is too short"));
    const qint32 plainLength = TrailingInt32(image);
    const QByteArrayView packed = image.first(image.size() - LengthWordSize);
    if (plainLength < 0 || plainLength > MaxInflateRatio * packed.size() + 64)
        throw Error(QStringLiteral("Compressed data announces an impossible length"));

    // Room for one byte more than announced shows whether the data holds more.
    QByteArray plain(qsizetype(plainLength) + 1, Qt::Uninitialized);
    // Given the exact size, libdeflate also checks the stream's end and Adler-32.
    switch (libdeflate_zlib_decompress(&Decompressor(), packed.data(), size_t(packed.size()),
                                       plain.data(), size_t(plainLength), nullptr)) {
    case LIBDEFLATE_SUCCESS:
        break;
    case LIBDEFLATE_SHORT_OUTPUT:
        throw Error(QStringLiteral("Compressed data ends early"));
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        InflatePastAnnouncedLength(packed, plain);
        break;
    default:
        throw Error(QStringLiteral("Compressed data is damaged"));
    }
    plain.truncate(plainLength);
    return plain;
}

CipherKey MakeCipherKey(QByteArrayView keyText)
{
    CipherKey key{};
    for (qsizetype i = 0; i < keyText.size(); ++i)
        key[(i + 1) % 8] = quint8(key[(i + 1) % 8] + quint8(keyText[i]));
    return key;
}

bool EncipherStream(QByteArray& stream, QByteArrayView keyText)
{
    const qsizetype plainLength = stream.size();
    const qsizetype blocksLength = (plainLength + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    if (plainLength > MaxPlainLength)
        return false;
    QByteArray image(blocksLength + LengthWordSize, '\0');
    std::copy(stream.cbegin(), stream.cend(), image.begin());
    auto* blocks = reinterpret_cast<uint8_t*>(image.data());
    RunDes(Direction::Encipher, MakeCipherKey(keyText), blocks, blocks, size_t(blocksLength));
    qToLittleEndian(qint32(plainLength), image.data() + blocksLength);
    stream = std::move(image);
    return true;
}

bool DecipherStream(QByteArrayView image, QByteArray& destination, QByteArrayView keyText)
{
    if (image.size() < LengthWordSize)
        return false;
    const qint32 plainLength = TrailingInt32(image);
    const qsizetype blocksLength = image.size() - LengthWordSize;
    if (blocksLength % DES_BLOCK_SIZE != 0 || plainLength < 0 || plainLength > blocksLength)
        return false;
    QByteArray plain(blocksLength, Qt::Uninitialized);
    RunDes(Direction::Decipher, MakeCipherKey(keyText), reinterpret_cast<const uint8_t*>(image.data()),
           reinterpret_cast<uint8_t*>(plain.data()), size_t(blocksLength));
    plain.truncate(plainLength);
    destination = std::move(plain);
    return true;
}

}  // namespace pw
