// The engines under the payload codings, one set per build: libdeflate's and
// nettle's on Linux (CodecEngines.cpp), zlib and the bitsliced DES alone on
// Windows, where those libraries are missing (windows/CodecEngines.cpp).
#pragma once

#include "format/Codec.h"

namespace pw::codec::engine {

enum class Direction { Encipher, Decipher };

// Inflates exactly `out.size()` bytes from the zlib stream `packed`; throws
// FormatError as DecompressInto.
void Inflate(ByteSpan packed, MutableByteSpan out);

// DES-ECB over the few blocks too short for a bitsliced batch to pay.
void SmallDes(Direction direction, const CipherKey& key, const std::uint8_t* in, std::uint8_t* out, std::size_t length);

// Fills all of `plain` from the zlib stream `packed` with zlib, which can stop
// early; throws FormatError when the stream is damaged or gives less.
void InflatePastAnnouncedLength(ByteSpan packed, MutableByteSpan plain);

}  // namespace pw::codec::engine
