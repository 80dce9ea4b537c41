// Fuzz target for the starter's reader of a book (the format library alone),
// checked against the core's reading of the same bytes.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "container/HostStream.h"
#include "container/SettingsImage.h"
#include "format/BookArchive.h"

#include <sys/mman.h>
#include <unistd.h>

namespace pw::fuzz {

namespace {

// The input as a file the reader can open by path, held in memory.
class MemoryFile {
public:
    explicit MemoryFile(QByteArrayView bytes) : m_fd(memfd_create("book", MFD_CLOEXEC))
    {
        Require(m_fd >= 0 && write(m_fd, bytes.data(), size_t(bytes.size())) == bytes.size(), "cannot hold the input");
    }
    ~MemoryFile() { close(m_fd); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

// Everything a browser reader asks of the book, the TOC walked whole.
void ReadEverything(const BookArchive& book)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    for (const std::string& name : book.FileNames())
        book.ReadFile(name, bytes, error);
    book.ReadSplash(bytes, error);
    book.ReadRecord("Viewer", bytes, error);
    book.StartEntry();
    std::vector<const BookTocNode*> pending;
    for (const BookTocNode& node : book.Toc())
        pending.push_back(&node);
    while (!pending.empty()) {
        const BookTocNode* node = pending.back();
        pending.pop_back();
        for (const BookTocNode& child : node->children)
            pending.push_back(&child);
    }
}

}  // namespace

void RunArchive(QByteArrayView input)
{
    const MemoryFile file(input);
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
    if (!book) {
        Require(!error.empty(), "a refused book gives no reason");
        return;
    }
    ReadEverything(*book);
    // What the starter opens, the core reads alike.
    MemoryHost host(input.toByteArray());
    TeBookSet2 settings;
    try {
        settings.LoadFromStream(host);
    } catch (const Error&) {
        Require(false, "the core refuses settings the format library read");
    }
    // Stored bytes need not be UTF-8: compare the texts as the core decodes them.
    Require(settings.SourceInfo.StartFile() == QString::fromStdString(book->Settings().startFile),
            "the readers disagree on the start page");
    Require(settings.AboutInfo.Author() == QString::fromStdString(book->Settings().author),
            "the readers disagree on the author");
}

QList<QByteArray> ArchiveSeeds()
{
    return BookSeeds();
}

}  // namespace pw::fuzz
