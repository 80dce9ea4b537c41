// The book digest: writing, parsing and checking entries against it.
#include "format/BookDigest.h"

#include "format/EntryNames.h"

#include <algorithm>
#include <cstring>

namespace pw::digest {

namespace {

// Each variable part of a record's hash is preceded by its length, so no two
// records hash the same bytes.
ByteVector LengthWord(std::size_t length)
{
    ByteVector word;
    AppendLittleEndian(word, std::uint32_t(length));
    return word;
}

ByteSpan Bytes(std::string_view text)
{
    // The span borrows the characters, so it must not outlive the text it was made from.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether `image` holds at least `minimum` bytes and starts with the 4
// bytes of `magic` and the UInt32 `version`; `error` names the field when not.
bool StartsWithMagicAndVersion(ByteSpan image, const char* magic, std::uint32_t version, std::size_t minimum,
                               std::string& error)
{
    // The size is tested first so that neither the comparison nor the load at offset 4 reads past
    // the image. That holds only while callers pass a minimum of at least 8.
    if (image.size() < minimum || std::memcmp(image.data(), magic, 4) != 0) {
        error = "it does not start with its magic and header (offset 0)";
        return false;
    }
    const auto stored = LoadLittleEndian<std::uint32_t>(image.data() + 4);
    if (stored != version) {
        error = "version " + std::to_string(stored) + " at offset 4 is not " + std::to_string(version);
        return false;
    }
    return true;
}

}  // namespace

Sha256Hash RecordHash(std::string_view name, ByteSpan extraData, std::int32_t size)
{
    // The length words keep the borders between parts apart: name "ab" with extra data "c" and
    // name "a" with "bc" would otherwise feed the same bytes "abc". The size goes in as its 32-bit
    // pattern, so -1 becomes four FF bytes.
    return Sha256Of({LengthWord(name.size()), Bytes(name), LengthWord(extraData.size()), extraData,
                     LengthWord(std::size_t(std::uint32_t(size)))});
}

EntryHashes HashesOf(std::string_view name, ByteSpan extraData, ByteSpan stored)
{
    // The record hash takes its size from the stored bytes themselves, so CheckRecord later
    // matches only if the index record gives exactly that length.
    return {RecordHash(name, extraData, std::int32_t(stored.size())), Sha256Of({stored})};
}

ByteVector DigestImage(const std::vector<EntryHashes>& entries)
{
    // Layout: a 12-byte header, then record hash and payload hash for each entry. With 32-byte
    // hashes, 3 entries make 12 + 3 * 64 = 204 bytes. ParseDigest reads the same order, so a
    // change here needs one there and a new version.
    ByteVector image(std::begin(Magic), std::end(Magic));
    AppendLittleEndian(image, Version);
    AppendLittleEndian(image, std::uint32_t(entries.size()));
    for (const EntryHashes& entry : entries) {
        image.insert(image.end(), entry.record.begin(), entry.record.end());
        image.insert(image.end(), entry.payload.begin(), entry.payload.end());
    }
    return image;
}

bool ParseDigest(ByteSpan image, std::vector<EntryHashes>& entries, std::string& error)
{
    if (!StartsWithMagicAndVersion(image, Magic, Version, HeaderSize, error))
        return false;
    const auto count = LoadLittleEndian<std::uint32_t>(image.data() + 8);
    const std::size_t hashBytes = image.size() - HeaderSize;
    // The announced count must agree with the bytes present before it sizes the vector, so a
    // damaged count cannot cause a huge allocation. Dividing avoids the overflow that multiplying
    // the count could bring. An image of 140 bytes leaves 128, which fits a count of 2 only.
    if (hashBytes % EntryHashesSize != 0 || hashBytes / EntryHashesSize != count) {
        error = "it announces " + std::to_string(count) + " entries at offset 8 but holds " + std::to_string(hashBytes)
                + " bytes of hashes";
        return false;
    }
    entries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = image.data() + HeaderSize + i * EntryHashesSize;
        std::copy_n(at, sizeof(Sha256Hash), entries[i].record.data());
        std::copy_n(at + sizeof(Sha256Hash), sizeof(Sha256Hash), entries[i].payload.data());
    }
    return true;
}

bool DigestCheck::Load(ByteSpan image, std::size_t position, std::string& error)
{
    // Parsing goes into a local, so a failed load leaves the members as they were.
    std::vector<EntryHashes> entries;
    if (!ParseDigest(image, entries, error))
        return false;
    // Hashes are looked up by index position, so a digest at position 5 must list exactly entries
    // 0 to 4. CheckRecord and CheckPayload rely on this equality for their bounds.
    if (entries.size() != position) {
        error = "it covers " + std::to_string(entries.size()) + " entries but is index entry "
                + std::to_string(position);
        return false;
    }
    m_present = true;
    m_position = position;
    m_entries = std::move(entries);
    m_bookHash = Sha256Of({image});
    return true;
}

bool DigestCheck::CheckRecord(std::size_t position, std::string_view name, ByteSpan extraData, std::int32_t size,
                              std::string& reason) const
{
    // The position test comes before the look-up and keeps it in range. The digest's own record
    // and those after it pass here; CheckPayload is what turns later entries away.
    if (!m_present || position >= m_position || RecordHash(name, extraData, size) == m_entries[position].record)
        return true;
    reason = "its name, size or extra data differ from those the book digest names";
    return false;
}

bool DigestCheck::CheckPayload(std::size_t position, std::string_view name, ByteSpan stored, std::string& reason) const
{
    // The digest cannot hold its own hash, so it passes. With the digest at position 5, entry 6
    // passes only under the signature's name, and entry 7 fails whatever its name.
    if (!m_present || position == m_position || (position == m_position + 1 && name == entry::BookSignature))
        return true;
    if (position > m_position) {
        reason = "it follows the book digest, which does not vouch for it";
        return false;
    }
    // Only positions before the digest get this far, so the index is in range.
    if (Sha256Of({stored}) != m_entries[position].payload) {
        reason = "its bytes differ from those the book digest names";
        return false;
    }
    return true;
}

const Sha256Hash* DigestCheck::PayloadHash(std::size_t position) const
{
    // The pointer leads into m_entries and is good only until the next successful Load or the end
    // of this object.
    return m_present && position < m_position ? &m_entries[position].payload : nullptr;
}

ByteVector ProgramHashImage(const ProgramHash& program)
{
    ByteVector image(std::begin(ProgramMagic), std::end(ProgramMagic));
    AppendLittleEndian(image, ProgramVersion);
    AppendLittleEndian(image, program.length);
    image.insert(image.end(), program.hash.begin(), program.hash.end());
    return image;
}

bool ParseProgramHash(ByteSpan image, ProgramHash& program, std::string& error)
{
    // The minimum is 8, not the full size, so a short image with the right magic and version gets
    // the more exact size message below.
    if (!StartsWithMagicAndVersion(image, ProgramMagic, ProgramVersion, 8, error))
        return false;
    if (image.size() != ProgramImageSize) {
        error = "it is " + std::to_string(image.size()) + " bytes, not " + std::to_string(ProgramImageSize);
        return false;
    }
    // The exact size is known by now, so both reads are in range, and `program` is written only
    // once every check has passed.
    program.length = LoadLittleEndian<std::uint32_t>(image.data() + 8);
    std::copy_n(image.data() + 12, program.hash.size(), program.hash.data());
    return true;
}

std::string ProgramLengthProblem(const ProgramHash& record, std::int64_t length)
{
    // Comparing in 64 bits keeps a negative length, or one past 4 GiB, from wrapping into a match.
    // Equal lengths say nothing about the bytes; the hash has to be compared separately.
    if (length == std::int64_t(record.length))
        return {};
    return "it is " + std::to_string(length) + " bytes, but " + std::to_string(record.length) + " were packed";
}

std::string HexOf(const Sha256Hash& hash)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : hash) {
        // The high half goes first, so byte 0xA7 gives "a7".
        hex += Digits[byte >> 4];
        hex += Digits[byte & 15];
    }
    return hex;
}

}  // namespace pw::digest
