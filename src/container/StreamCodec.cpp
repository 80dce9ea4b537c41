// Compression (zlib format) and the DES-ECB payload cipher.
#include "container/StreamCodec.h"

#include "Error.h"

#include <QtEndian>
#include <limits>
#include <nettle/des.h>
#include <zlib.h>

namespace pw {

namespace {

constexpr qsizetype LengthWordSize = 4;
constexpr qsizetype MaxPlainLength = std::numeric_limits<qint32>::max();
// Deflate cannot expand data more than 1032:1; a larger claim is a lie.
constexpr qint64 MaxInflateRatio = 1032;

int ZlibLevel(int level)
{
    static constexpr int levels[] = {0, 1, 6, 9};
    if (level < 0 || level > 3)
        throw Error(QStringLiteral("Unknown compression level %1").arg(level));
    return levels[level];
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

}  // namespace

QByteArray CompressStream(QByteArrayView source, int level)
{
    const int zlibLevel = ZlibLevel(level);
    if (source.size() > MaxPlainLength)
        throw Error(QStringLiteral("Cannot compress 2 GiB or more at once"));
    uLongf length = compressBound(uLong(source.size()));
    QByteArray image(qsizetype(length) + LengthWordSize, Qt::Uninitialized);
    const int status = compress2(reinterpret_cast<Bytef*>(image.data()), &length,
                                 reinterpret_cast<const Bytef*>(source.data()),
                                 uLong(source.size()), zlibLevel);
    if (status != Z_OK)
        throw Error(QStringLiteral("Compression failed (zlib error %1)").arg(status));
    image.resize(qsizetype(length));
    AppendInt32(image, qint32(source.size()));
    return image;
}

QByteArray DecompressStream(QByteArrayView image)
{
    if (image.size() < LengthWordSize)
        throw Error(QStringLiteral("Compressed data is too short"));
    const qint32 plainLength = TrailingInt32(image);
    const qsizetype packedLength = image.size() - LengthWordSize;
    if (plainLength < 0 || plainLength > MaxInflateRatio * packedLength + 64)
        throw Error(QStringLiteral("Compressed data announces an impossible length"));

    // One byte of room past the announced length lets inflate reach the
    // stream's end and check its Adler-32 when the length is right.
    QByteArray plain(qsizetype(plainLength) + 1, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw Error(QStringLiteral("Decompression could not start"));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(image.data()));
    zs.avail_in = uInt(packedLength);
    zs.next_out = reinterpret_cast<Bytef*>(plain.data());
    zs.avail_out = uInt(plain.size());
    int status = Z_OK;
    while (zs.avail_out > 0 && status == Z_OK)
        status = inflate(&zs, Z_FINISH);
    const qint64 produced = qint64(zs.total_out);
    inflateEnd(&zs);
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR)
        throw Error(QStringLiteral("Compressed data is damaged"));
    if (produced < plainLength)
        throw Error(QStringLiteral("Compressed data ends early"));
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
    const CipherKey key = MakeCipherKey(keyText);
    des_ctx ctx;
    des_set_key(&ctx, key.data());  // weak keys are still keys; the answer is ignored
    auto* blocks = reinterpret_cast<uint8_t*>(image.data());
    des_encrypt(&ctx, size_t(blocksLength), blocks, blocks);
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
    const CipherKey key = MakeCipherKey(keyText);
    des_ctx ctx;
    des_set_key(&ctx, key.data());
    des_decrypt(&ctx, size_t(blocksLength), reinterpret_cast<uint8_t*>(plain.data()),
                reinterpret_cast<const uint8_t*>(image.data()));
    plain.truncate(plainLength);
    destination = std::move(plain);
    return true;
}

}  // namespace pw
