// The search index as bytes: a header, then length-prefixed fields per page.
#include "format/SearchIndexWriter.h"

#include <iterator>

namespace pw {

namespace {

void AppendUInt32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}

}  // namespace

void SearchIndexWriter::AppendField(std::string_view bytes)
{
    AppendUInt32(m_pages, std::uint32_t(bytes.size()));
    m_pages.insert(m_pages.end(), bytes.begin(), bytes.end());
}

void SearchIndexWriter::AddPage(std::string_view path, std::string_view title, std::string_view text)
{
    AppendField(path);
    AppendField(title);
    AppendField(text);
    ++m_pageCount;
}

std::vector<std::uint8_t> SearchIndexWriter::Bytes() const
{
    std::vector<std::uint8_t> bytes(std::begin(SearchIndexMagic), std::end(SearchIndexMagic));
    AppendUInt32(bytes, SearchIndexVersion);
    AppendUInt32(bytes, m_pageCount);
    bytes.insert(bytes.end(), m_pages.begin(), m_pages.end());
    return bytes;
}

}  // namespace pw
