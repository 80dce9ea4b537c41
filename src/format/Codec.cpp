// The zlib and DES-ECB payload codings around their engines (CodecEngines.h):
// lengths, and the bitsliced cipher shared out among the cores.
#include "format/Codec.h"
#include "format/CodecEngines.h"

#include "format/BitsliceDes.h"
#include "format/FormatError.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace pw::codec {

namespace {

// Below this many bytes one bitsliced batch costs more than a
// block-by-block DES (bench/codec_bench); from here on it is faster.
constexpr std::size_t BitsliceFrom = 256;
// From this size a payload is shared out among all cores: ECB blocks are
// independent, so the bytes are the same, and a large file that is packed
// while the other cores have nothing left to do is done sooner.
constexpr std::size_t SharedFrom = 4 << 20;
constexpr std::size_t LargestBatch = 4096;

using engine::Direction;

void RunBitslice(const BitsliceDes& des, Direction direction, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t length)
{
    if (direction == Direction::Encipher)
        des.Encipher(in, out, length);
    else
        des.Decipher(in, out, length);
}

// Parts of whole batches, one per core, the first on this thread. A helper
// thread that cannot start leaves its part to this one.
void RunShared(const BitsliceDes& des, Direction direction, const std::uint8_t* in, std::uint8_t* out,
               std::size_t length)
{
    const std::size_t parts = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t part = (length / parts + LargestBatch - 1) / LargestBatch * LargestBatch;
    const auto runPart = [&](std::size_t start) {
        RunBitslice(des, direction, in + start, out + start, std::min(part, length - start));
    };
    std::vector<std::thread> helpers;
    for (std::size_t start = part; start < length; start += part) {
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
void RunDes(Direction direction, const CipherKey& key, const std::uint8_t* in, std::uint8_t* out, std::size_t length)
{
    if (length >= BitsliceFrom) {
        const BitsliceDes des(key.data());
        if (length >= SharedFrom)
            RunShared(des, direction, in, out, length);
        else
            RunBitslice(des, direction, in, out, length);
        return;
    }
    engine::SmallDes(direction, key, in, out, length);
}

std::int32_t TrailingLength(ByteSpan image)
{
    return LoadLittleEndian<std::int32_t>(image.data() + image.size() - LengthWordSize);
}

}  // namespace

std::size_t AnnouncedLength(ByteSpan image)
{
    if (image.size() < LengthWordSize)
        throw FormatError("Compressed data is too short");
    const std::int32_t plainLength = TrailingLength(image);
    const std::int64_t packedSize = std::int64_t(image.size() - LengthWordSize);
    if (plainLength < 0 || plainLength > MaxInflateRatio * packedSize + 64)
        throw FormatError("Compressed data announces an impossible length");
    return std::size_t(plainLength);
}

void DecompressInto(ByteSpan image, MutableByteSpan out)
{
    engine::Inflate(image.first(image.size() - LengthWordSize), out);
}

ByteVector Decompress(ByteSpan image)
{
    ByteVector plain(AnnouncedLength(image));
    DecompressInto(image, plain);
    return plain;
}

CipherKey MakeCipherKey(std::string_view keyText)
{
    CipherKey key{};
    for (std::size_t i = 0; i < keyText.size(); ++i)
        key[(i + 1) % 8] = std::uint8_t(key[(i + 1) % 8] + std::uint8_t(keyText[i]));
    return key;
}

std::optional<std::size_t> EncipheredSize(std::size_t plainSize)
{
    if (std::int64_t(plainSize) > MaxPlainLength)
        return std::nullopt;
    return (plainSize + CipherBlockSize - 1) / CipherBlockSize * CipherBlockSize + LengthWordSize;
}

void EncipherInto(ByteSpan plain, const CipherKey& key, MutableByteSpan out)
{
    const std::size_t blocksLength = out.size() - LengthWordSize;
    std::copy_backward(plain.begin(), plain.end(), out.begin() + std::ptrdiff_t(plain.size()));
    std::fill(out.begin() + std::ptrdiff_t(plain.size()), out.begin() + std::ptrdiff_t(blocksLength), 0);
    RunDes(Direction::Encipher, key, out.data(), out.data(), blocksLength);
    StoreLittleEndian(out.data() + blocksLength, std::int32_t(plain.size()));
}

std::optional<std::size_t> DecipheredSize(ByteSpan image)
{
    if (image.size() < LengthWordSize)
        return std::nullopt;
    const std::int32_t plainLength = TrailingLength(image);
    const std::size_t blocksLength = image.size() - LengthWordSize;
    if (blocksLength % CipherBlockSize != 0 || plainLength < 0 || std::size_t(plainLength) > blocksLength)
        return std::nullopt;
    return std::size_t(plainLength);
}

void DecipherInto(ByteSpan image, const CipherKey& key, MutableByteSpan work)
{
    RunDes(Direction::Decipher, key, image.data(), work.data(), image.size() - LengthWordSize);
}

ByteVector DecodePayload(ByteSpan payload, const CipherKey& key)
{
    const std::optional<std::size_t> plainSize = DecipheredSize(payload);
    if (!plainSize)
        throw FormatError("the enciphered data is not whole cipher blocks followed by their length");
    ByteVector compressed(payload.size() - LengthWordSize);
    DecipherInto(payload, key, compressed);
    compressed.resize(*plainSize);
    return Decompress(compressed);
}

}  // namespace pw::codec
