// Unpacking the files of a book into a folder.
#pragma once

#include <QString>

namespace pw {

class BookReader;

// The path below an extraction folder for an entry name, with "/" between
// folders. Throws Error for a name that would leave the folder: absolute,
// with a drive letter, or with an empty, "." or ".." part.
QString ExtractionPath(const QString& entryName);

// Writes every packed file of `book` below `folder`, deciphered and
// decompressed. Checks every name first, so a book with one bad name writes
// nothing. Throws Error naming the entry or file that failed. Answers the
// number of files written.
int ExtractBook(BookReader& book, const QString& folder);

}  // namespace pw
