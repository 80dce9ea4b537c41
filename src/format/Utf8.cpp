// UTF-8 after RFC 3629: strict decoding, one replacement per bad byte.
#include "format/Utf8.h"

namespace pw {

namespace {

// Decodes, steps through, checks and writes UTF-8. SequenceAt is the one place that decides what
// is well formed; NextCodePoint, PreviousCodePointStart and FirstInvalidUtf8 build on it, so they
// agree on where sequences begin and end. It reports failure as length 0, which each of them turns
// into its own answer.
bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at text[at] and its value; 0 when
// the bytes there are not one.
std::size_t SequenceAt(std::string_view text, std::size_t at, char32_t& value)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values past
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(i)))
            return 0;
        value = value << 6 | (byte(i) & 0x3F);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // `min` catches overlong forms: E0 80 80 decodes to 0, below the 0x800 that needs three bytes.
    return value < min || value > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

char32_t NextCodePoint(std::string_view text, std::size_t& at)
{
    char32_t value = 0;
    const std::size_t length = SequenceAt(text, at, value);
    at += length > 0 ? length : 1;
    return length > 0 ? value : ReplacementCharacter;
}

std::size_t PreviousCodePointStart(std::string_view text, std::size_t at)
{
    if (at == 0)
        return 0;
    // Steps back over continuation bytes, at most to at - 4, the longest sequence. The start
    // counts only if the sequence there ends exactly at `at`: for C3 A9 and at = 2 it goes to 0,
    // finds length 2 and returns 0.
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && IsContinuation(static_cast<unsigned char>(text[start])))
        --start;
    char32_t value = 0;
    // A stray continuation byte stands alone, as NextCodePoint reads it.
    return start + SequenceAt(text, start, value) == at ? start : at - 1;
}

void AppendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then 6 and 6.
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::size_t FirstInvalidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        char32_t value = 0;
        const std::size_t length = SequenceAt(text, at, value);
        if (length == 0)
            return at;
        at += length;
    }
    return std::string_view::npos;
}

}  // namespace pw
