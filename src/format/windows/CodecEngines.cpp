// The codec's engines where libdeflate and nettle are missing (the Windows
// starter): zlib inflates, the bitsliced DES deciphers every payload.
#include "format/CodecEngines.h"

#include "format/BitsliceDes.h"
#include "format/FormatError.h"

#include <zlib.h>

namespace pw::codec::engine {

// zlib answers Z_OK only at the stream's end, after it checked the Adler-32;
// a stream that ends early or holds more than `out` is damaged.
void Inflate(ByteSpan packed, MutableByteSpan out)
{
    uLongf plainLength = uLongf(out.size());
    uLong packedLength = uLong(packed.size());
    const int status = uncompress2(out.data(), &plainLength, packed.data(), &packedLength);
    if (status == Z_MEM_ERROR)
        throw FormatError("Not enough memory to decompress");
    if (status == Z_BUF_ERROR)
        throw FormatError("Compressed data does not end at its announced length");
    if (status != Z_OK)
        throw FormatError("Compressed data is damaged: its deflate data or Adler-32 check is wrong");
    if (plainLength != out.size())
        throw FormatError("Compressed data ends early");
}

void SmallDes(Direction direction, const CipherKey& key, const std::uint8_t* in, std::uint8_t* out, std::size_t length)
{
    const BitsliceDes des(key.data());
    if (direction == Direction::Encipher)
        des.Encipher(in, out, length);
    else
        des.Decipher(in, out, length);
}

}  // namespace pw::codec::engine
