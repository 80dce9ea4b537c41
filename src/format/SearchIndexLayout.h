// The entry name and header of the search index a book stores beside its
// pages. See docs/FORMATS.md, "Search index".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pw {

// Name of the entry holding the search index, or its first part; stored
// without extra data, so readers that take pages by their extra data never
// see it. Part k + 1 (k >= 1) is named "SearchIndex.k+1": "SearchIndex.2",
// "SearchIndex.3" ... (SearchIndexPartName).
inline constexpr std::string_view SearchIndexEntryName = "SearchIndex";
inline constexpr char SearchIndexMagic[4] = {'P', 'W', 'S', 'I'};
inline constexpr std::uint32_t SearchIndexVersion = 1;
// The smallest page record: three empty fields, each its UInt32 length.
inline constexpr std::size_t SearchIndexMinRecordSize = 12;
inline constexpr std::size_t SearchIndexHeaderSize = 12;  // magic, version, page count
inline constexpr std::size_t SearchIndexPageCountAt = 8;
// A writer closes a part once its pages hold this many bytes, so that
// neither the compile nor a part's compression holds the text of a whole
// book at once.
inline constexpr std::size_t SearchIndexPartBytes = 4 << 20;

}  // namespace pw
