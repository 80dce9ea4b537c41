// Where the search engine reads an index's entries from: a book opened
// without Qt, or entries held in memory.
#pragma once

#include "format/BookArchive.h"
#include "format/BookSearch.h"
#include "format/SearchPartsWriter.h"

#include <functional>
#include <map>
#include <memory>

namespace pw {

// Reads the search index's entries and text files of `book`, which must
// outlive what is answered.
std::shared_ptr<const SearchPartSource> SearchPartsOf(const BookArchive& book);

// The book's stored search (BookSearch::Open over SearchPartsOf).
std::unique_ptr<BookSearch> OpenArchiveSearch(const BookArchive& book, std::string& error);

// An index built in memory (SearchPartsWriter's entries); text files are
// read by `readFile` when given, else have no snippet.
class MemorySearchParts final : public SearchPartSource {
public:
    using FileReader = std::function<bool(std::string_view, std::vector<std::uint8_t>&, std::string&)>;
    explicit MemorySearchParts(std::vector<SearchPart> parts, FileReader readFile = {});

    bool ReadPart(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override;
    bool ReadFile(std::string_view path, std::vector<std::uint8_t>& out, std::string& error) const override;

private:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> m_parts;
    FileReader m_readFile;
};

}  // namespace pw
