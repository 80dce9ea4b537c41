// The codec's engines where libdeflate and nettle are missing (the Windows
// starter): zlib inflates, the bitsliced DES deciphers every payload.
#include "format/CodecEngines.h"

#include "format/BitsliceDes.h"

namespace pw::codec::engine {

void Inflate(ByteSpan packed, MutableByteSpan out)
{
    InflatePastAnnouncedLength(packed, out);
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
