// The search index as bytes: a header, then length-prefixed fields per page.
#include "format/SearchIndexWriter.h"

#include "format/Bytes.h"

#include <iterator>
#include <utility>

namespace pw {

namespace {

// Builds the index in one growing buffer: the constructor lays down magic, version and a zero page
// count, then a page adds three fields, each led by its length in four little-endian bytes. Taking
// the bytes stores the real count over the zero.
void AppendUInt32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}

}  // namespace

SearchIndexWriter::SearchIndexWriter() : m_bytes(std::begin(SearchIndexMagic), std::end(SearchIndexMagic))
{
    AppendUInt32(m_bytes, SearchIndexVersion);
    // Holds the place at SearchIndexPageCountAt until Bytes() knows the count.
    AppendUInt32(m_bytes, 0);
}

void SearchIndexWriter::AppendField(std::string_view bytes)
{
    AppendUInt32(m_bytes, std::uint32_t(bytes.size()));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void SearchIndexWriter::AddPage(std::string_view path, std::string_view title, std::string_view text)
{
    AppendField(path);
    AppendField(title);
    AppendField(text);
    ++m_pageCount;
}

std::vector<std::uint8_t> SearchIndexWriter::Bytes() &&
{
    StoreLittleEndian(m_bytes.data() + SearchIndexPageCountAt, m_pageCount);
    return std::move(m_bytes);
}

}  // namespace pw
