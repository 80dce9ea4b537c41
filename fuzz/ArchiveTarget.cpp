// Fuzz targets for the starter's reader of a book (the format library
// alone): a whole book, checked against the core's reading of the same
// bytes; and the record of the program in front of a book.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "container/SettingsImage.h"
#include "format/BookArchive.h"
#include "format/BookDigest.h"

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

const QByteArray Program = "a starter program";

digest::ProgramHash ProgramRecord()
{
    return {std::uint32_t(Program.size()),
            Sha256Of({{reinterpret_cast<const std::uint8_t*>(Program.constData()), std::size_t(Program.size())}})};
}

// A book behind Program whose ProgramDigest entry holds `record`.
QByteArray BookWithProgramRecord(QByteArrayView record)
{
    MemoryHost host(Program);
    WriteProjectImage(host, TeBookSet2());
    TResFileAccess(host).AppendEntry(record, EntryProgramDigest);
    return host.TakeBytes();
}

}  // namespace

void RunProgramDigest(QByteArrayView input)
{
    digest::ProgramHash parsed;
    std::string error;
    const ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(input.data()), std::size_t(input.size()));
    const bool parses = digest::ParseProgramHash(bytes, parsed, error);
    Require(parses || !error.empty(), "a refused program record gives no reason");
    const bool fits = parses && parsed == ProgramRecord();
    if (input.isEmpty())
        return;  // an empty entry reads as missing
    const MemoryFile file(BookWithProgramRecord(input));
    const bool opened = BookArchive::Open(file.Path(), error) != nullptr;
    Require(opened == fits, "the starters' reader takes a record that does not name the program, or refuses one");
    Require(VerifyBook(file.Path()).Sound() == fits, "verify and the starters' reader disagree on the program");
}

QList<QByteArray> ProgramDigestSeeds()
{
    const auto seed = [](const digest::ProgramHash& record) {
        const ByteVector image = digest::ProgramHashImage(record);
        return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    };
    digest::ProgramHash shorter = ProgramRecord();
    --shorter.length;
    return {seed(ProgramRecord()), seed(shorter), seed({})};
}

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
