// Finding the icon image by its header word.
#include "format/IconImage.h"

namespace pw::icon {

// Finds a bitmap header by scanning backwards for its size word, and wraps such an image in a
// one-image icon file. The scan moves byte by byte, so the header needs no alignment, and it ends
// at offset 2, which leaves 0 free to mean not found.
std::size_t FindImageHeader(ByteSpan bytes)
{
    for (std::size_t offset = bytes.size() < 4 ? 0 : bytes.size() - 4; offset >= 2; --offset) {
        if (LoadLittleEndian<std::uint32_t>(bytes.data() + offset) == HeaderWord)
            return offset;
    }
    return 0;
}

ByteVector IconFileOf(ByteSpan image)
{
    // All 40 header bytes must be present before the fields below are read.
    if (image.size() < HeaderWord || LoadLittleEndian<std::uint32_t>(image.data()) != HeaderWord)
        return {};
    const auto width = LoadLittleEndian<std::int32_t>(image.data() + WidthField);
    const auto height = LoadLittleEndian<std::int32_t>(image.data() + HeightField) / 2;
    const auto bitCount = LoadLittleEndian<std::uint16_t>(image.data() + BitCountField);
    if (width < 1 || width > 256 || height < 1 || height > 256)
        return {};
    ByteVector file;
    for (const std::uint16_t word : {0, 1, 1})  // reserved, an icon, one image
        AppendLittleEndian(file, word);
    // A side of 256 and a count of 256 colours or more are written 0.
    file.push_back(static_cast<std::uint8_t>(width & 0xff));
    file.push_back(static_cast<std::uint8_t>(height & 0xff));
    // A bit count of 4 gives 16 colours; at 8 the count, 256, no longer fits the byte.
    file.push_back(static_cast<std::uint8_t>(bitCount < 8 ? 1u << bitCount : 0));
    file.push_back(0);
    AppendLittleEndian(file, std::uint16_t(1));  // planes
    AppendLittleEndian(file, bitCount);
    AppendLittleEndian(file, std::uint32_t(image.size()));
    // The image's offset, 22, holds only if the image follows this entry directly.
    AppendLittleEndian(file, std::uint32_t(FileHeaderSize));
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

}  // namespace pw::icon
