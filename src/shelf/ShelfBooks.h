// The books of a shelf: the files of its folders and the books named,
// listed by BookId with what the catalogue shows, opened on demand and
// closed when least recently used.
#pragma once

#include "format/BookArchive.h"
#include "starter/serve/BookServer.h"

#include <sys/types.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pw::shelf {

// Which file a path held when it was looked at: a file replaced under the
// same name is another book.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// One file of the shelf as last looked at.
struct ShelfBook {
    std::string path;  // where it lies; never shown to clients
    std::string name;  // its file name, which is shown
    FileIdentity identity;
    std::string bookId, title, author, signer;
    std::size_t entryCount = 0;
    // Why the file is not served: not a book, damaged, signature failing,
    // a BookId another file has already. Empty when it is served.
    std::string damaged;
};

struct ShelfLimits {
    std::size_t maxOpenBooks = 32;
    // Decoded files kept for repeated requests, shared among the open books.
    std::size_t cacheBytes = 256 * 1024 * 1024;
    bool ignoreSignatures = false;
};

class ShelfBooks {
public:
    // `roots`: folders (their files are the shelf) and book files. `prefix`
    // is the path the shelf is served under ("" or "/docs").
    ShelfBooks(std::vector<std::string> roots, std::string prefix, ShelfLimits limits);

    // Looks again at what may have changed: the folders' times, and with
    // `everyFile` each listed file's identity.
    void Refresh(bool everyFile);
    // Every file, served books first by title, then the damaged by name.
    const std::vector<ShelfBook>& Books() const { return books_; }
    // The served book `bookId`; null when the shelf has none.
    const ShelfBook* Find(std::string_view bookId) const;
    // The server of book `bookId`, opened if it is not, as its file is now;
    // null when the shelf has no such book or it cannot be opened.
    serve::BookServer* Open(std::string_view bookId);
    std::size_t OpenCount() const { return open_.size(); }
    // Where a book's routes lie: prefix + "/b/" + the BookId, encoded.
    std::string BookPath(std::string_view bookId) const;

private:
    struct OpenBook {
        std::string bookId;
        FileIdentity identity;
        std::unique_ptr<BookArchive> archive;
        std::unique_ptr<serve::BookServer> server;  // over `archive`
    };
    struct Folder {
        std::string path;
        std::int64_t mtimeNs = -1;
    };

    void Rescan();
    std::vector<std::string> CandidatePaths() const;
    ShelfBook Inspect(const std::string& path, const std::string& name) const;
    bool FileChanged(const ShelfBook& book) const;
    void CloseChanged();
    std::unique_ptr<OpenBook> OpenFile(const ShelfBook& book) const;

    std::vector<std::string> files_;
    std::vector<Folder> folders_;
    std::string prefix_;
    ShelfLimits limits_;
    std::vector<ShelfBook> books_;
    std::map<std::string, std::size_t, std::less<>> byId_;  // served books' places in books_
    std::list<std::unique_ptr<OpenBook>> open_;  // most recently used first
};

}  // namespace pw::shelf
