// UTF-8 and UTF-16 conversion of stored texts.
#include "format/Utf8.h"

namespace pw::utf8 {

namespace {

bool IsContinuation(std::string_view text, std::size_t at)
{
    return at < text.size() && (std::uint8_t(text[at]) & 0xC0) == 0x80;
}

}  // namespace

std::optional<char32_t> Next(std::string_view text, std::size_t& at)
{
    const std::uint8_t lead = std::uint8_t(text[at]);
    std::size_t length = 0;
    char32_t c = 0, least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(text, at + i)) {
            length = 0;
            break;
        }
        c = (c << 6) | (std::uint8_t(text[at + i]) & 0x3F);
    }
    if (length == 0 || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return std::nullopt;
    }
    at += length;
    return c;
}

bool IsValid(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (!Next(text, at))
            return false;
    }
    return true;
}

void Append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string FromUtf16Le(ByteSpan units)
{
    std::string out;
    const std::size_t count = units.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = LoadLittleEndian<char16_t>(units.data() + 2 * i);
        if (unit == 0)
            break;
        char32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const char16_t low = LoadLittleEndian<char16_t>(units.data() + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        Append(out, c >= 0xD800 && c <= 0xDFFF ? U'\uFFFD' : c);
    }
    return out;
}

}  // namespace pw::utf8
