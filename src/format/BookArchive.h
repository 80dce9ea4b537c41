// A book opened for reading without Qt: its packed files, settings and contents.
#pragma once

#include "format/SearchIndexLayout.h"
#include "format/SettingsLayout.h"
#include "format/Sha256.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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
    std::string title;  // viewer window title; empty when the page title is shown
    std::string startFile;  // entry name of the first page
    bool showToc = false;
    bool enableToc = false;
    // The reader's switches (settings::MenuOption::Fields) by name; one
    // not set is on.
    std::map<std::string, bool, std::less<>> switches;
    bool Allows(const settings::Field& readerSwitch) const
    {
        const auto found = switches.find(readerSwitch.name);
        return found == switches.end() || found->second;
    }
    // The about dialog.
    std::string author, bookId, homePage, email, copyright, misc;
    double buildTime = 0;  // days since 1899-12-30, as stored
};

// Reads the container at the end of a file. Opening reads the index, the
// settings records and the table of contents; payloads are read when asked
// for. Every read is const and safe from any number of threads at once.
class BookArchive {
public:
    // Opens the book at `path`. Returns null and sets `error` (naming the
    // field and offset) when the file holds no readable container, its
    // settings records are missing or damaged, its contents are damaged, or
    // the program in front of the container is not the one packed.
    static std::unique_ptr<BookArchive> Open(const std::string& path, std::string& error);
    virtual ~BookArchive() = default;

    // How many entries the container's index holds: files, records, trees;
    // an archive without an index answers its files.
    virtual std::size_t EntryCount() const { return FileNames().size(); }
    // Entry names of the packed files, in index order; of same-named entries
    // only the first, the one look-ups answer.
    virtual const std::vector<std::string>& FileNames() const = 0;
    // Plain bytes of a packed file; the name matches in any letter case, with
    // '/' or '\' as separator. False with `error` when missing or damaged.
    virtual bool ReadFile(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const = 0;
    // The book digest's hash of a packed file's stored bytes, which ReadFile
    // checks: a name for the file's contents, known without hashing them
    // again. Nothing for a book without a digest or a name it does not hold.
    virtual std::optional<Sha256Hash> StoredHash(std::string_view) const { return std::nullopt; }
    // Stored bytes of an entry without extra data (settings, trees, search
    // index, the viewer), as they are. False with `error` when missing.
    virtual bool ReadRecord(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const = 0;
    // Plain bytes of an entry without extra data that is stored as packed
    // files are (the splash picture, the search index). False with `error`
    // when the book has none or it is damaged.
    virtual bool ReadPacked(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const
    {
        return ReadRecord(name, out, error);
    }
    // Whether the book holds an entry without extra data named `name`.
    virtual bool HasRecord(std::string_view name) const
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        return ReadRecord(name, bytes, error);
    }
    bool ReadSplash(std::vector<std::uint8_t>& out, std::string& error) const
    {
        return ReadPacked("Splash", out, error);
    }
    // The plain bytes of the search index, its parts joined. False with
    // `error` when the book has none or a part is damaged.
    virtual bool ReadSearchIndex(std::vector<std::uint8_t>& out, std::string& error) const
    {
        return ReadPacked(SearchIndexEntryName, out, error);
    }
    // The icon image of the program in front of the container (docs/FORMATS.md,
    // "Viewer icon image"), checked with the rest of the program at opening
    // when the book carries the program's hash. False
    // with `error` when the program holds none.
    virtual bool ReadIconImage(std::vector<std::uint8_t>& /*out*/, std::string& error) const
    {
        error = "the book has no program in front of it";
        return false;
    }
    // The page the book opens with: startFile; without one the first packed
    // page, else the first packed file, else empty.
    virtual std::string StartEntry() const { return Settings().startFile; }
    virtual const BookSettings& Settings() const = 0;
    virtual const std::vector<BookTocNode>& Toc() const = 0;
};

// What a check of a whole book found.
struct BookVerification {
    std::string failure;  // why the book does not open at all; empty when it does
    std::string bookHash;  // SHA-256 of the digest entry, in hex; empty without a digest
    std::size_t entriesChecked = 0;
    struct Damage {
        std::string entry, reason;
    };
    std::vector<Damage> damaged;
    // Bytes of the program in front of the container checked against the
    // book's ProgramDigest entry; 0 when the book has none.
    std::int64_t programChecked = 0;
    std::string programDamage;  // why that program is not the one packed; empty when it is
    bool Sound() const { return failure.empty() && damaged.empty() && programDamage.empty(); }
};

// Reads every entry of the book at `path`: its stored bytes against the
// book digest, and a compressed payload through its Adler-32 check; and the
// program in front of the container against its hash.
BookVerification VerifyBook(const std::string& path);

}  // namespace pw
