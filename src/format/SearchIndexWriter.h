// Writing the search index a book stores beside its pages; its layout is in
// docs/FORMATS.md, "Search index".
#pragma once

#include "format/SearchIndexLayout.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace pw {

// Collects the text of a book's searched pages, in book order. Not
// thread-safe; one writer per index.
class SearchIndexWriter {
public:
    SearchIndexWriter();

    // Adds a page: its entry name, title and readable text, all UTF-8 (the
    // caller guarantees it; BookSearch::Load refuses malformed text).
    void AddPage(std::string_view path, std::string_view title, std::string_view text);

    std::size_t PageCount() const { return m_pageCount; }
    // The bytes of the index so far, header included.
    std::size_t Size() const { return m_bytes.size(); }

    // The index bytes: header and every page added; the writer is used up
    // (the bytes are moved out, not copied: they hold every page's text).
    std::vector<std::uint8_t> Bytes() &&;

private:
    void AppendField(std::string_view bytes);

    std::vector<std::uint8_t> m_bytes;  // the header, its page count written last, then the pages
    std::uint32_t m_pageCount = 0;
};

}  // namespace pw
