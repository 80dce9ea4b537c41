// Lower case through the C library's UTF-8 locale.
#include "format/CaseMapping.h"

#include <cwctype>
#include <locale.h>

namespace pw {

namespace {

// The C library's case mapping for all of Unicode, when its UTF-8 locale is
// installed; the default locale maps ASCII only.
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

}  // namespace

bool MapsAllOfUnicode()
{
    return UnicodeLocale() != locale_t(0);
}

char32_t LowerCodePoint(char32_t c)
{
    return char32_t(towlower_l(wint_t(c), UnicodeLocale()));
}

}  // namespace pw
