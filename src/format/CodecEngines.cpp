// The codec's engines on Linux: libdeflate compresses and inflates (it
// measured fastest), nettle deciphers the smallest payloads.
#include "format/Codec.h"
#include "format/CodecEngines.h"

#include "format/FormatError.h"

#include <libdeflate.h>
#include <memory>
#include <nettle/des.h>

namespace pw::codec {

namespace {

static_assert(CipherBlockSize == DES_BLOCK_SIZE);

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
        throw FormatError("Unknown compression level " + std::to_string(level));
    thread_local std::array<CompressorPtr, ZlibLevels.size()> compressors;
    auto& compressor = compressors[std::size_t(level)];
    if (!compressor)
        compressor.reset(libdeflate_alloc_compressor(ZlibLevels[std::size_t(level)]));
    if (!compressor)
        throw FormatError("Not enough memory to compress");
    return *compressor;
}

libdeflate_decompressor& Decompressor()
{
    thread_local DecompressorPtr decompressor;
    if (!decompressor)
        decompressor.reset(libdeflate_alloc_decompressor());
    if (!decompressor)
        throw FormatError("Not enough memory to decompress");
    return *decompressor;
}

}  // namespace

std::size_t CompressedBound(std::size_t plainSize, int level)
{
    libdeflate_compressor& compressor = Compressor(level);
    if (std::int64_t(plainSize) > MaxPlainLength)
        throw FormatError("Cannot compress 2 GiB or more at once");
    return libdeflate_zlib_compress_bound(&compressor, plainSize) + LengthWordSize;
}

std::size_t CompressInto(ByteSpan plain, int level, MutableByteSpan out)
{
    libdeflate_compressor& compressor = Compressor(level);
    if (out.size() < LengthWordSize)
        throw FormatError("Compression failed");
    const std::size_t length = libdeflate_zlib_compress(&compressor, plain.data(), plain.size(), out.data(),
                                                        out.size() - LengthWordSize);
    if (length == 0)
        throw FormatError("Compression failed");
    StoreLittleEndian(out.data() + length, std::int32_t(plain.size()));
    return length + LengthWordSize;
}

namespace engine {

void Inflate(ByteSpan packed, MutableByteSpan out)
{
    // Given the exact size, libdeflate checks that the stream ends there and
    // that its Adler-32 matches; nothing short of that is taken.
    switch (
        libdeflate_zlib_decompress(&Decompressor(), packed.data(), packed.size(), out.data(), out.size(), nullptr)) {
    case LIBDEFLATE_SUCCESS:
        return;
    case LIBDEFLATE_SHORT_OUTPUT:
        throw FormatError("Compressed data ends early");
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        throw FormatError("Compressed data does not end at its announced length");
    default:
        throw FormatError("Compressed data is damaged: its deflate data or Adler-32 check is wrong");
    }
}

void SmallDes(Direction direction, const CipherKey& key, const std::uint8_t* in, std::uint8_t* out, std::size_t length)
{
    des_ctx ctx;
    des_set_key(&ctx, key.data());  // weak keys are still keys; the answer is ignored
    if (direction == Direction::Encipher)
        des_encrypt(&ctx, length, out, in);
    else
        des_decrypt(&ctx, length, out, in);
}

}  // namespace engine

}  // namespace pw::codec
