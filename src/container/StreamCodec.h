// The byte transformations books and projects are made of: zlib with a
// trailing length word, and DES-ECB over whole payloads with a folded key.
// See docs/FORMATS.md, "Compressed image" and "Enciphered image".
// Every routine may run on any number of threads at once.
#pragma once

#include "format/Codec.h"

#include <QByteArray>
#include <QByteArrayView>

namespace pw {

// Compression levels as stored in a book (0..3); zlib levels 0, 1, 6, 9.
enum CompressLevel : quint8 { LevelNone = 0, LevelFastest = 1, LevelDefault = 2, LevelSmallest = 3 };

// Compresses all of `source` into a zlib stream followed by the plain length
// as a little-endian Int32. Throws Error for a level outside 0..3 or a source
// of 2 GiB or more.
QByteArray CompressStream(QByteArrayView source, int level);

// Inverse of CompressStream: answers exactly the plain bytes the trailer
// announces. Throws Error when the image is too short, the length word is
// negative or implausible, the data does not inflate, or it yields fewer
// bytes than announced. Bytes past the announced length are ignored.
QByteArray DecompressStream(QByteArrayView image);

using codec::CipherKey;

// Folds a key text into a DES key: the character at 1-based position p is
// added, modulo 256, to key byte p mod 8.
CipherKey MakeCipherKey(QByteArrayView keyText);

// Replaces `stream` by its enciphered image: the bytes zero-padded to a
// multiple of 8, each block DES-enciphered (ECB), then the plain length as a
// little-endian Int32. Answers false, leaving `stream` as it was, when the
// stream is too long for the length word. Never throws.
bool EncipherStream(QByteArray& stream, QByteArrayView keyText);

// Inverse of EncipherStream. On success `destination` holds exactly the plain
// bytes; on an image shorter than 4 bytes, a cipher part that is not a
// multiple of 8, or a stored length that is negative or larger than the
// deciphered data, answers false and leaves `destination` untouched. A wrong
// key gives wrong bytes, not a failure. Never throws.
bool DecipherStream(QByteArrayView image, QByteArray& destination, QByteArrayView keyText);

}  // namespace pw
