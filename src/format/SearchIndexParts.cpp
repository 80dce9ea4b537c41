// Joining the parts of a stored search index.
#include "format/SearchIndexParts.h"

#include "format/Bytes.h"
#include "format/SearchIndexLayout.h"

#include <cstring>
#include <limits>

namespace pw {

namespace {

// Joins the separately stored parts of a search index into one buffer that reads as a single
// index. Each part is checked for magic and version before its page count is read. The first part
// then gives up its buffer, header included, and later ones add only the bytes behind their
// headers. The summed page count is written into the one remaining header at the end.
bool HasHeader(const std::vector<std::uint8_t>& part)
{
    return part.size() >= SearchIndexHeaderSize
           && std::memcmp(part.data(), SearchIndexMagic, sizeof SearchIndexMagic) == 0
           && LoadLittleEndian<std::uint32_t>(part.data() + sizeof SearchIndexMagic) == SearchIndexVersion;
}

}  // namespace

std::string SearchIndexPartName(std::size_t part)
{
    return part == 0 ? std::string(SearchIndexEntryName)
                     : std::string(SearchIndexEntryName) + "." + std::to_string(part + 1);
}

bool JoinSearchIndexParts(std::vector<std::vector<std::uint8_t>>& parts, std::vector<std::uint8_t>& joined,
                          std::string& error)
{
    joined.clear();
    if (parts.empty()) {
        error = "The book holds no search index";
        return false;
    }
    std::uint64_t pages = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::vector<std::uint8_t>& part = parts[i];
        if (!HasHeader(part)) {
            error = "The search index part \"" + SearchIndexPartName(i) + "\" does not start with a " + "version "
                    + std::to_string(SearchIndexVersion) + " header";
            return false;
        }
        // The sum is kept in 64 bits, so several 32-bit counts cannot wrap before the range check
        // after the loop.
        pages += LoadLittleEndian<std::uint32_t>(part.data() + SearchIndexPageCountAt);
        if (i == 0)
            joined = std::move(part);
        else
            joined.insert(joined.end(), part.begin() + SearchIndexHeaderSize, part.end());
        // Swapping with an empty vector frees the memory at once, which clear() need not do.
        std::vector<std::uint8_t>().swap(part);
    }
    if (pages > std::numeric_limits<std::uint32_t>::max()) {
        error = "The search index parts hold more than 2^32 pages";
        return false;
    }
    StoreLittleEndian(joined.data() + SearchIndexPageCountAt, std::uint32_t(pages));
    return true;
}

}  // namespace pw
