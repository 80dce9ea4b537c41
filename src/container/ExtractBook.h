// Unpacking the files of a book into a folder.
#pragma once

#include <QString>

namespace pw {

class BookReader;

// The path below an extraction folder for an entry name, with "/" between
// folders. Throws Error for a name that would leave the folder: absolute,
// with a drive letter, a NUL character, or an empty, "." or ".." part.
QString ExtractionPath(const QString& entryName);

// Writes every packed file of `book` below `folder`, deciphered and
// decompressed, each file whole. Checks every name first, alone and against
// the others (a file and a folder of one path), and the folders already on
// the way: one that is a link is refused, so nothing is written through it;
// a book with one bad name writes nothing. A file that is a link is replaced,
// not written through. Throws Error naming the entry or file that failed.
// Answers the number of files written.
int ExtractBook(BookReader& book, const QString& folder);

}  // namespace pw
