// The system's lower-case mapping of single characters, for entry names: the
// C library's on Linux (CaseMapping.cpp), Windows' own in windows/.
#pragma once

namespace pw {

// Whether LowerCodePoint maps more than ASCII here.
bool MapsAllOfUnicode();

// The lower-case form of `c`; `c` itself when it has none.
char32_t LowerCodePoint(char32_t c);

}  // namespace pw
