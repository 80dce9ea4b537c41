// The engines under the payload codings, one set per build: libdeflate's and
// nettle's on Linux (CodecEngines.cpp), zlib and the bitsliced DES alone on
// Windows, where those libraries are missing (windows/CodecEngines.cpp).
#pragma once

#include "format/Codec.h"

namespace pw::codec::engine {

enum class Direction { Encipher, Decipher };

// Inflates exactly `out.size()` bytes from the zlib stream `packed`, checking
// that the stream ends there and its Adler-32; throws FormatError as
// DecompressInto.
void Inflate(ByteSpan packed, MutableByteSpan out);

// DES-ECB over the few blocks too short for a bitsliced batch to pay.
void SmallDes(Direction direction, const CipherKey& key, const std::uint8_t* in, std::uint8_t* out, std::size_t length);

}  // namespace pw::codec::engine
