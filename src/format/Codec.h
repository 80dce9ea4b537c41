// The two payload codings of a book: zlib with a trailing plain length, and
// DES-ECB over whole payloads with a key folded from a key text. See
// docs/FORMATS.md, "Compressed image" and "Enciphered image". Every routine
// may run on any number of threads at once.
#pragma once

#include "format/Bytes.h"
#include "format/CodecLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pw::codec {

// Room CompressInto needs for `plainSize` bytes at `level`. Throws
// FormatError for a level outside 0..3 or a plain size of 2 GiB or more.
std::size_t CompressedBound(std::size_t plainSize, int level);

// Writes the compressed image of `plain` (zlib stream, then the plain length)
// into `out`, which holds CompressedBound bytes, and answers its length.
// Throws FormatError when compression fails.
std::size_t CompressInto(ByteSpan plain, int level, MutableByteSpan out);

// The plain length a compressed image announces. Throws FormatError when the
// image is too short or the length is negative or more than the data can
// inflate to.
std::size_t AnnouncedLength(ByteSpan image);

// Inflates exactly `out.size()` (= AnnouncedLength) bytes from `image`.
// Throws FormatError unless the zlib stream ends right there and its Adler-32
// matches: data that does not inflate, ends early or holds more is damaged.
void DecompressInto(ByteSpan image, MutableByteSpan out);

// The whole plain bytes of a compressed image; throws as the two above.
ByteVector Decompress(ByteSpan image);

using CipherKey = std::array<std::uint8_t, 8>;

// Folds a key text into a DES key: the byte at 1-based position p is added,
// modulo 256, to key byte p mod 8.
CipherKey MakeCipherKey(std::string_view keyText);

// Length of the enciphered image of `plainSize` bytes: rounded up to whole
// blocks, plus the length word. Nothing when the plain length does not fit
// the length word.
std::optional<std::size_t> EncipheredSize(std::size_t plainSize);

// Writes the enciphered image of `plain` into `out` (EncipheredSize bytes):
// the bytes zero-padded to whole blocks, each DES-enciphered, then the plain
// length. `plain` may start where `out` does.
void EncipherInto(ByteSpan plain, const CipherKey& key, MutableByteSpan out);

// The plain length of an enciphered image; nothing when the image is shorter
// than its length word, its cipher part is not whole blocks, or the length is
// negative or larger than the cipher part.
std::optional<std::size_t> DecipheredSize(ByteSpan image);

// Deciphers the cipher part of a valid `image` (see DecipheredSize) into
// `work`, which holds image.size() - 4 bytes; the first DecipheredSize bytes
// of it are the plain bytes. A wrong key gives wrong bytes, not a failure.
void DecipherInto(ByteSpan image, const CipherKey& key, MutableByteSpan work);

// A packed file's plain bytes: deciphered, then inflated. Throws FormatError
// naming what is damaged.
ByteVector DecodePayload(ByteSpan payload, const CipherKey& key);

}  // namespace pw::codec
