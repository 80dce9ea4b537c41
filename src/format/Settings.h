// Decoding the settings records a reader needs.
#pragma once

#include "format/BookArchive.h"
#include "format/Bytes.h"

namespace pw::settings {

// The reader's settings from the record entries' bytes. Throws FormatError
// naming the entry when one is not exactly its record's length.
BookSettings Decode(ByteSpan sourceInfo, ByteSpan aboutInfo, ByteSpan menuOption, ByteSpan viewerOption);

// The table of contents from a "TOCTree" stream; empty bytes give none.
// Throws FormatError as tree::ReadStream does.
std::vector<BookTocNode> DecodeToc(ByteSpan tocTree);

}  // namespace pw::settings
