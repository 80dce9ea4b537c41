// The book digest: SHA-256 hashes of every entry stored before it, its index
// record and its bytes, so a reader can tell them from damaged or changed
// ones. See
// docs/FORMATS.md, "Book digest".
#pragma once

#include "format/Bytes.h"
#include "format/Sha256.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pw::digest {

inline constexpr char Magic[4] = {'P', 'W', 'B', 'D'};
inline constexpr std::uint32_t Version = 1;
inline constexpr std::size_t HeaderSize = 12;  // magic, version, entry count

// The two hashes the digest holds of each entry it covers.
struct EntryHashes {
    Sha256Hash record;  // of its index record: name, extra data, size
    Sha256Hash payload;  // of its stored bytes
    bool operator==(const EntryHashes&) const = default;
};
inline constexpr std::size_t EntryHashesSize = 2 * sizeof(Sha256Hash);

Sha256Hash RecordHash(std::string_view name, ByteSpan extraData, std::int32_t size);
EntryHashes HashesOf(std::string_view name, ByteSpan extraData, ByteSpan stored);

// The digest entry's bytes for the entries before it, in index order.
ByteVector DigestImage(const std::vector<EntryHashes>& entries);

// The entry hashes of a digest entry; false with `error` naming the field
// and offset when the bytes are not a digest of this version.
bool ParseDigest(ByteSpan image, std::vector<EntryHashes>& entries, std::string& error);

// What a reader checks each entry against. Without a digest every entry
// passes, as books made before the digest are read.
class DigestCheck {
public:
    // Takes the digest entry `image` found at index position `position`;
    // false with `error` when it is damaged or does not cover exactly the
    // entries before it.
    bool Load(ByteSpan image, std::size_t position, std::string& error);

    bool Present() const { return m_present; }
    // Index position of the digest entry; the entries before it are covered.
    std::size_t Position() const { return m_position; }
    // SHA-256 of the digest entry's bytes: the whole book's fingerprint.
    const Sha256Hash& BookHash() const { return m_bookHash; }

    // Whether the index record at `position` (before the digest) is the one
    // packed; false with `reason` (without the entry's name) when not.
    // Readers check every record at opening, so no entry can be renamed,
    // emptied or given other extra data unseen.
    bool CheckRecord(std::size_t position, std::string_view name, ByteSpan extraData, std::int32_t size,
                     std::string& reason) const;
    // Whether the stored bytes of the entry `name` at `position` are those
    // packed; false with `reason` when they differ or the entry lies after
    // the digest. The book signature right after the digest passes: its own
    // check is the signature's (format/BookSignature.h).
    bool CheckPayload(std::size_t position, std::string_view name, ByteSpan stored, std::string& reason) const;
    // The hash of the stored bytes the digest names for the entry at
    // `position`; null when it covers no such entry.
    const Sha256Hash* PayloadHash(std::size_t position) const;

private:
    bool m_present = false;
    std::size_t m_position = 0;
    std::vector<EntryHashes> m_entries;
    Sha256Hash m_bookHash{};
};

// The program in front of the container (the starter with its icon, or a
// bare viewer): its length and the SHA-256 of those first bytes of the book,
// held by the entry ProgramDigest, which the digest covers in turn.
struct ProgramHash {
    std::uint32_t length = 0;
    Sha256Hash hash{};
    bool operator==(const ProgramHash&) const = default;
};
inline constexpr char ProgramMagic[4] = {'P', 'W', 'P', 'D'};
inline constexpr std::uint32_t ProgramVersion = 1;
inline constexpr std::size_t ProgramImageSize = 12 + sizeof(Sha256Hash);  // magic, version, length, hash

// The ProgramDigest entry's bytes.
ByteVector ProgramHashImage(const ProgramHash& program);
// The record of a ProgramDigest entry; false with `error` naming the field
// and offset when the bytes are not one of this version.
bool ParseProgramHash(ByteSpan image, ProgramHash& program, std::string& error);
// Why `length` bytes in front of the container cannot be the program the
// record names; empty when they can.
std::string ProgramLengthProblem(const ProgramHash& record, std::int64_t length);

// Lower-case hexadecimal of a hash.
std::string HexOf(const Sha256Hash& hash);

}  // namespace pw::digest
