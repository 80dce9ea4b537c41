// Short text fields.
#include "format/ShortText.h"

#include <algorithm>

namespace pw::shorttext {

std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    // utf8[cut] is the first byte left out. With a two-byte character and a limit of 1 it is a
    // continuation byte, so the cut moves to 0 and the result is empty.
    std::size_t cut = maxBytes;
    while (cut > 0 && (std::uint8_t(utf8[cut]) & 0xC0) == 0x80)  // inside a character
        --cut;
    return utf8.substr(0, cut);
}

void Write(std::uint8_t* field, std::string_view utf8)
{
    const std::string_view bytes = Utf8Prefix(utf8, MaxLength);
    std::fill_n(field, FieldSize, 0);
    // Fits the byte, since MaxLength is 255.
    field[0] = std::uint8_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), field + 1);
}

std::string_view Read(const std::uint8_t* field)
{
    return {reinterpret_cast<const char*>(field + 1), field[0]};
}

}  // namespace pw::shorttext
