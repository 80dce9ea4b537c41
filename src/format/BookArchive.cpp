// A book read from its file: the index and the digest at open, payloads on
// demand, each checked against the digest and its own Adler-32.
#include "format/BookArchive.h"

#include "format/BookDigest.h"
#include "format/Codec.h"
#include "format/Container.h"
#include "format/EntryNames.h"
#include "format/FormatError.h"
#include "format/IconImage.h"
#include "format/ReadOnlyFile.h"
#include "format/SearchIndexParts.h"
#include "format/Settings.h"

#include <algorithm>
#include <unordered_map>

#include "InstallValues.h"

namespace pw {

namespace {

// Names the entry, never the book's path: the message may reach a page.
std::string DamageOf(const std::string& name, const FormatError& damage)
{
    return "entry " + name + " is damaged: " + damage.what();
}

// How far before the container the icon image is looked for: past the
// Windows starter's icon group, version and manifest.
constexpr std::size_t IconSearchLength = 16384;

bool IsPage(std::string_view name)
{
    return name.ends_with(".htm") || name.ends_with(".html");
}

// The look-up form of a name a reader asks for: '/' as '\', lower-cased.
std::string LookUpName(std::string_view name)
{
    std::string lower = container::LowerName(name);
    for (char& c : lower) {
        if (c == '/')
            c = '\\';
    }
    return lower;
}

// Whether opening checks the program in front of the container, or leaves
// it to a verification that reports it with the rest.
enum class ProgramCheck { AtOpen, Later };

class FileArchive final : public BookArchive {
public:
    FileArchive(const std::string& path, ProgramCheck programCheck) : m_path(path), m_file(path), m_size(m_file.Size())
    {
        try {
            LoadIndex();
        } catch (const FormatError& error) {
            throw FormatError(path + " is not a Pagewright book: " + error.what());
        }
        try {
            LoadDigest();
        } catch (const FormatError& error) {
            throw FormatError("The book digest of " + path + " is damaged: " + error.what());
        }
        CheckRecords();
        try {
            if (programCheck == ProgramCheck::AtOpen)
                CheckProgram();
        } catch (const FormatError& error) {
            throw FormatError(path + ": " + error.what());
        }
        LoadSettings();
    }

    std::size_t EntryCount() const override { return m_entries.size(); }
    const std::vector<std::string>& FileNames() const override { return m_fileNames; }
    const BookSettings& Settings() const override { return m_settings; }
    const std::vector<BookTocNode>& Toc() const override { return m_toc; }

    bool ReadFile(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        const container::IndexEntry* entry = Find(m_files, name);
        if (!entry) {
            error = m_path + " holds no file \"" + std::string(name) + "\"";
            return false;
        }
        try {
            out = codec::DecodePayload(Payload(*entry), m_key);
            return true;
        } catch (const FormatError& damage) {
            error = DamageOf(entry->name, damage);
            return false;
        }
    }

    std::optional<Sha256Hash> StoredHash(std::string_view name) const override
    {
        const container::IndexEntry* entry = Find(m_files, name);
        const Sha256Hash* hash = entry ? m_digest.PayloadHash(std::size_t(entry - m_entries.data())) : nullptr;
        return hash ? std::optional(*hash) : std::nullopt;
    }

    bool HasRecord(std::string_view name) const override { return Find(m_records, name) != nullptr; }

    bool ReadSearchIndex(std::vector<std::uint8_t>& out, std::string& error) const override
    {
        std::vector<std::vector<std::uint8_t>> parts;
        for (std::size_t part = 0; part == 0 || HasRecord(SearchIndexPartName(part)); ++part) {
            if (!ReadPacked(SearchIndexPartName(part), parts.emplace_back(), error))
                return false;
        }
        return JoinSearchIndexParts(parts, out, error);
    }

    bool ReadRecord(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        const container::IndexEntry* entry = Find(m_records, name);
        if (!entry) {
            error = m_path + " holds no entry \"" + std::string(name) + "\"";
            return false;
        }
        try {
            out = Payload(*entry);
            return true;
        } catch (const FormatError& damage) {
            error = DamageOf(entry->name, damage);
            return false;
        }
    }

    bool ReadPacked(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        if (!ReadRecord(name, out, error))
            return false;
        try {
            out = codec::DecodePayload(out, m_key);
            return true;
        } catch (const FormatError& damage) {
            error = DamageOf(std::string(name), damage);
            return false;
        }
    }

    // The icon image is the last of its header words in the program; on
    // Windows only the icon group, version and manifest follow it.
    bool ReadIconImage(std::vector<std::uint8_t>& out, std::string& error) const override
    {
        const std::int64_t programEnd = ProgramEnd();
        const std::int64_t tailStart = std::max<std::int64_t>(0, programEnd - std::int64_t(IconSearchLength));
        ByteVector tail;
        try {
            tail = ReadAt(tailStart, std::size_t(programEnd - tailStart));
        } catch (const FormatError& failure) {
            error = failure.what();
            return false;
        }
        const std::size_t header = icon::FindImageHeader(tail);
        if (header == 0 || tail.size() - header < icon::ImageSize) {
            error = "the program in front of " + m_path + " holds no icon image";
            return false;
        }
        out.assign(tail.begin() + std::ptrdiff_t(header), tail.begin() + std::ptrdiff_t(header + icon::ImageSize));
        return true;
    }

    void Verify(BookVerification& report) const
    {
        report.bookHash = m_digest.Present() ? digest::HexOf(m_digest.BookHash()) : std::string();
        try {
            report.programChecked = CheckProgram();
        } catch (const FormatError& damage) {
            report.programDamage = damage.what();
        }
        for (const container::IndexEntry& entry : m_entries) {
            // An empty entry reads as missing; the digest still says whether it was packed so.
            if (entry.size == 0 && !m_digest.Present())
                continue;
            ++report.entriesChecked;
            try {
                const ByteVector stored = Payload(entry);
                if (!stored.empty())
                    DecodeAsStored(entry, stored);
            } catch (const FormatError& damage) {
                report.damaged.push_back({entry.name, damage.what()});
            }
        }
    }

    std::string StartEntry() const override
    {
        if (!m_settings.startFile.empty())
            return m_settings.startFile;
        for (const std::string& name : m_fileNames) {
            if (IsPage(LookUpName(name)))
                return name;
        }
        return m_fileNames.empty() ? std::string() : m_fileNames.front();
    }

private:
    using NameMap = std::unordered_map<std::string, std::size_t>;  // look-up name to entry

    std::int32_t ReadInt32(std::int64_t offset) const
    {
        std::uint8_t word[4];
        m_file.ReadAt(offset, word, sizeof word);
        return LoadLittleEndian<std::int32_t>(word);
    }

    ByteVector ReadAt(std::int64_t offset, std::size_t length) const
    {
        if (offset < 0 || offset > m_size || std::int64_t(length) > m_size - offset)
            throw FormatError("Read of " + std::to_string(length) + " bytes at offset " + std::to_string(offset)
                              + " passes the end of the data (" + std::to_string(m_size) + " bytes)");
        ByteVector bytes(length);
        m_file.ReadAt(offset, bytes.data(), length);
        return bytes;
    }

    // The stored bytes of an entry, as the digest names them.
    ByteVector Payload(const container::IndexEntry& entry) const
    {
        ByteVector stored = UncheckedPayload(entry);
        std::string reason;
        if (!m_digest.CheckPayload(std::size_t(&entry - m_entries.data()), entry.name, stored, reason))
            throw FormatError(reason);
        return stored;
    }

    ByteVector UncheckedPayload(const container::IndexEntry& entry) const
    {
        if (std::int64_t(entry.offset) + entry.size > m_size)
            throw FormatError("it reaches past the end of the data");
        return ReadAt(entry.offset, std::size_t(entry.size));
    }

    // Decodes a payload whose coding is known, which checks its Adler-32;
    // other entries are plain.
    void DecodeAsStored(const container::IndexEntry& entry, const ByteVector& stored) const
    {
        const std::string name = LookUpName(entry.name);
        if (!entry.extraData.empty() || name == LookUpName(entry::Splash)
            || name.starts_with(LookUpName(SearchIndexEntryName)))
            codec::DecodePayload(stored, m_key);
        else if (name == LookUpName(entry::Viewer))
            codec::Decompress(stored);
    }

    // Where the container starts: its first payload; the program is in front.
    std::int64_t ProgramEnd() const
    {
        std::int64_t programEnd = m_containerStart;
        for (const container::IndexEntry& entry : m_entries)
            if (entry.size > 0)
                programEnd = std::min(programEnd, std::int64_t(entry.offset));
        return programEnd;
    }

    // Checks every byte in front of the container against the ProgramDigest
    // entry and answers how many there are; 0 for a book without the entry.
    // Throws FormatError naming what differs, but not the book's path.
    std::int64_t CheckProgram() const
    {
        const container::IndexEntry* found = Find(m_records, entry::ProgramDigest);
        if (!found)
            return 0;
        digest::ProgramHash record;
        std::string reason;
        if (!digest::ParseProgramHash(NamedPayload(*found), record, reason))
            throw FormatError(DamageOf(found->name, FormatError(reason)));
        const std::int64_t length = ProgramEnd();
        reason = digest::ProgramLengthProblem(record, length);
        if (reason.empty() && HashOfFirstBytes(length) != record.hash)
            reason = "its bytes differ from those packed";
        if (!reason.empty())
            throw FormatError("the program in front of the container is damaged: " + reason);
        return length;
    }

    // The hash of the file's first `length` bytes, read a piece at a time:
    // a fresh buffer of the program's size would cost more in page faults
    // than the hash itself.
    Sha256Hash HashOfFirstBytes(std::int64_t length) const
    {
        constexpr std::int64_t PieceSize = 64 * 1024;
        ByteVector piece(std::size_t(std::min(length, PieceSize)));
        Sha256Stream stream;
        for (std::int64_t done = 0; done < length; done += PieceSize) {
            const std::size_t size = std::size_t(std::min(length - done, PieceSize));
            m_file.ReadAt(done, piece.data(), size);
            stream.Add({piece.data(), size});
        }
        return stream.Finish();
    }

    // A book without a digest is read as before there was one.
    void LoadDigest()
    {
        const container::IndexEntry* found = Find(m_records, entry::BookDigest);
        if (!found)
            return;
        std::string error;
        if (!m_digest.Load(UncheckedPayload(*found), std::size_t(found - m_entries.data()), error))
            throw FormatError(error);
    }

    // Under a digest no entry is renamed, emptied or given other extra data
    // unseen, though readers ask for entries by name.
    void CheckRecords() const
    {
        std::string reason;
        for (std::size_t i = 0; i < m_digest.Position(); ++i) {
            const container::IndexEntry& entry = m_entries[i];
            if (!m_digest.CheckRecord(i, entry.name, entry.extraData, entry.size, reason))
                throw FormatError(m_path + ": " + DamageOf(entry.name, FormatError(reason)));
        }
    }

    void LoadIndex()
    {
        if (m_size < std::int64_t(container::SizeWordSize))
            throw FormatError("the file is shorter than the index size word");
        const std::int32_t blockSize = ReadInt32(m_size - std::int64_t(container::SizeWordSize));
        const std::int64_t blockStart = container::IndexBlockStart(m_size, blockSize);
        m_containerStart = blockStart;
        ByteVector image;
        try {
            image = codec::Decompress(ReadAt(blockStart, std::size_t(blockSize)));
        } catch (const FormatError& damage) {
            throw FormatError("the index block at offset " + std::to_string(blockStart) + " ("
                              + std::to_string(blockSize) + " bytes) is damaged: " + damage.what());
        }
        m_entries = container::ParseIndexImage(image);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const container::IndexEntry& entry = m_entries[i];
            NameMap& names = entry.extraData.empty() ? m_records : m_files;
            // Look-ups answer the first entry of a name; later ones are unreachable.
            if (names.emplace(LookUpName(entry.name), i).second && !entry.extraData.empty() && entry.size > 0)
                m_fileNames.push_back(entry.name);
        }
    }

    ByteVector Record(std::string_view name) const
    {
        const container::IndexEntry* entry = Find(m_records, name);
        if (!entry)
            throw FormatError("The settings entry \"" + std::string(name) + "\" is missing");
        return NamedPayload(*entry);
    }

    ByteVector NamedPayload(const container::IndexEntry& entry) const
    {
        try {
            return Payload(entry);
        } catch (const FormatError& damage) {
            throw FormatError(DamageOf(entry.name, damage));
        }
    }

    void LoadSettings()
    {
        try {
            m_settings = settings::Decode(Record(entry::SourceInfo), Record(entry::AboutInfo),
                                          Record(entry::MenuOption), Record(entry::ViewerOption));
            if (const container::IndexEntry* toc = Find(m_records, entry::TocTree))
                m_toc = settings::DecodeToc(NamedPayload(*toc));
        } catch (const FormatError& error) {
            throw FormatError("The settings of " + m_path + " are damaged: " + error.what());
        }
    }

    // The first entry of that name; null when there is none or its payload
    // is empty, which reads as missing.
    const container::IndexEntry* Find(const NameMap& names, std::string_view name) const
    {
        const auto found = names.find(LookUpName(name));
        if (found == names.end() || m_entries[found->second].size == 0)
            return nullptr;
        return &m_entries[found->second];
    }

    std::string m_path;
    ReadOnlyFile m_file;
    std::int64_t m_size = 0;
    std::int64_t m_containerStart = 0;  // where the index block starts
    codec::CipherKey m_key = codec::MakeCipherKey(install::BookKey);
    std::vector<container::IndexEntry> m_entries;
    digest::DigestCheck m_digest;
    NameMap m_files, m_records;
    std::vector<std::string> m_fileNames;
    BookSettings m_settings;
    std::vector<BookTocNode> m_toc;
};

}  // namespace

BookVerification VerifyBook(const std::string& path)
{
    BookVerification report;
    try {
        FileArchive(path, ProgramCheck::Later).Verify(report);
    } catch (const FormatError& failure) {
        report.failure = failure.what();
    } catch (const std::bad_alloc&) {
        report.failure = path + ": out of memory";
    }
    return report;
}

std::unique_ptr<BookArchive> BookArchive::Open(const std::string& path, std::string& error)
{
    try {
        return std::make_unique<FileArchive>(path, ProgramCheck::AtOpen);
    } catch (const FormatError& failure) {
        error = failure.what();
    } catch (const std::bad_alloc&) {
        error = path + ": out of memory";
    }
    return nullptr;
}

}  // namespace pw
