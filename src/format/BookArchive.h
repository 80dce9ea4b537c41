// A book opened for reading without Qt: its packed files, settings and contents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

// One contents entry; children nest as in the book's tree.
struct BookTocNode {
    std::string title;  // UTF-8
    std::string path;  // entry name with '\' separators; empty for a group
    std::vector<BookTocNode> children;
};

// What a reader needs of a book's settings records, decoded to UTF-8.
struct BookSettings {
    std::string title;  // viewer window title
    std::string startFile;  // entry name of the first page
    bool showToc = false;
    bool enableToc = false;
    // The reader's switches.
    bool allowPrint = true;
    bool allowCopy = true;
    bool allowViewSource = true;
    // The about dialog.
    std::string author, bookId, homePage, email, copyright, misc;
    double buildTime = 0;  // days since 1899-12-30, as stored
};

// Reads the container at the end of a file. Not thread-safe for concurrent
// reads of one object unless stated; open one per thread or guard it.
class BookArchive {
public:
    // Opens the book at `path`. Returns null and sets `error` (naming the
    // field and offset) when the file holds no readable container.
    static std::unique_ptr<BookArchive> Open(const std::string& path, std::string& error);
    virtual ~BookArchive() = default;

    // Entry names of the packed files, in index order.
    virtual const std::vector<std::string>& FileNames() const = 0;
    // Plain bytes of a packed file; the name matches in any letter case, with
    // '/' or '\' as separator. False with `error` when missing or damaged.
    virtual bool ReadFile(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const = 0;
    // Plain bytes of an entry without extra data (settings, trees, search index).
    virtual bool ReadRecord(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const = 0;
    virtual const BookSettings& Settings() const = 0;
    virtual const std::vector<BookTocNode>& Toc() const = 0;
};

}  // namespace pw
