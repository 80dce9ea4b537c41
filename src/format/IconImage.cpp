// Finding the icon image by its header word.
#include "format/IconImage.h"

namespace pw::icon {

std::size_t FindImageHeader(ByteSpan bytes)
{
    for (std::size_t offset = bytes.size() < 4 ? 0 : bytes.size() - 4; offset >= 2; --offset) {
        if (LoadLittleEndian<std::uint32_t>(bytes.data() + offset) == HeaderWord)
            return offset;
    }
    return 0;
}

}  // namespace pw::icon
