// The entry name and header of the search index a book stores beside its
// pages. See docs/FORMATS.md, "Search index".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pw {

// Name of the entry holding the search index; stored without extra data,
// so readers that take pages by their extra data never see it.
inline constexpr std::string_view SearchIndexEntryName = "SearchIndex";
inline constexpr char SearchIndexMagic[4] = {'P', 'W', 'S', 'I'};
inline constexpr std::uint32_t SearchIndexVersion = 1;
// The smallest page record: three empty fields, each its UInt32 length.
inline constexpr std::size_t SearchIndexMinRecordSize = 12;

}  // namespace pw
