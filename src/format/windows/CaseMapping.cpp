// Lower case through Windows' own mapping of UTF-16 text.
#include "format/CaseMapping.h"

#include <windows.h>

namespace pw {

// Lowers a single code point by writing it as one or two UTF-16 units, letting Windows map them in
// place and joining the result again.
bool MapsAllOfUnicode()
{
    return true;
}

char32_t LowerCodePoint(char32_t c)
{
    wchar_t units[2];
    int count = 1;
    if (c < 0x10000) {
        units[0] = wchar_t(c);
    } else {
        // U+10400 becomes D801 DC00.
        units[0] = wchar_t(0xD800 + ((c - 0x10000) >> 10));
        units[1] = wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        count = 2;
    }
    // A failed call returns 0, which differs from `count` too, so the code point comes back
    // unchanged.
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, units, count, units, count, nullptr, nullptr, 0) != count)
        return c;
    if (count == 1)
        return units[0];
    return 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
}

}  // namespace pw
