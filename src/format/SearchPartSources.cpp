// A book's search entries read through BookArchive, which any thread may
// use, or taken from memory.
#include "format/SearchPartSources.h"

namespace pw {

namespace {

// Gives the search engine its index entries and files through one interface, either from an opened
// book or from entries held in memory. The book's source keeps only a reference, so the book must
// outlive it and a search opened over it. The memory source owns its entries, copies them out on
// request and passes file reads to an optional callback.
class ArchiveParts final : public SearchPartSource {
public:
    explicit ArchiveParts(const BookArchive& book) : m_book(book) {}

    bool ReadPart(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        // A name the book lacks answers false without reaching ReadPacked, which leaves `error` as
        // it was.
        return m_book.HasRecord(name) && m_book.ReadPacked(name, out, error);
    }

    bool ReadFile(std::string_view path, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        return m_book.ReadFile(path, out, error);
    }

private:
    const BookArchive& m_book;
};

}  // namespace

std::shared_ptr<const SearchPartSource> SearchPartsOf(const BookArchive& book)
{
    return std::make_shared<ArchiveParts>(book);
}

std::unique_ptr<BookSearch> OpenArchiveSearch(const BookArchive& book, std::string& error)
{
    return BookSearch::Open(SearchPartsOf(book), error);
}

MemorySearchParts::MemorySearchParts(std::vector<SearchPart> parts, FileReader readFile)
    : m_readFile(std::move(readFile))
{
    // When a name comes twice, the later entry's bytes win.
    for (SearchPart& part : parts)
        m_parts.insert_or_assign(std::move(part.name), std::move(part.bytes));
}

bool MemorySearchParts::ReadPart(std::string_view name, std::vector<std::uint8_t>& out, std::string&) const
{
    const auto found = m_parts.find(name);
    if (found == m_parts.end())
        return false;
    out = found->second;
    return true;
}

bool MemorySearchParts::ReadFile(std::string_view path, std::vector<std::uint8_t>& out, std::string& error) const
{
    if (!m_readFile) {
        error = "no files are kept beside this index";
        return false;
    }
    return m_readFile(path, out, error);
}

}  // namespace pw
