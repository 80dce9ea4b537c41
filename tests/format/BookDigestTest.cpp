// The book digest's bytes as docs/FORMATS.md lays them out, written from
// the fields by hand.
#include "format/BookDigest.h"

#include <functional>
#include <gtest/gtest.h>

using namespace pw;

namespace {

ByteVector Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Joins the pieces in argument order with nothing between them, so an expected image reads field
// by field in the order the format stores it.
ByteVector Concatenated(std::initializer_list<ByteVector> parts)
{
    ByteVector all;
    for (const ByteVector& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

TEST(BookDigest, LayoutIsMagicVersionCountThenRecordAndPayloadHashes)
{
    const ByteVector extra = {0, 1}, stored = Bytes("stored bytes");
    // Each length is four bytes, lowest first: 9 for "page.html", 2 for the extra bytes and 12 for
    // "stored bytes". Only the size of the stored bytes enters the record; their content is
    // covered by the payload hash.
    const ByteVector record = Concatenated({{9, 0, 0, 0}, Bytes("page.html"), {2, 0, 0, 0}, extra, {12, 0, 0, 0}});
    const Sha256Hash recordHash = Sha256Of({record}), payloadHash = Sha256Of({stored});

    const ByteVector image = digest::DigestImage({digest::HashesOf("page.html", extra, stored)});
    // One entry makes 76 bytes: 4 of magic, 4 of version, 4 of count, then two hashes of 32.
    const ByteVector expected = Concatenated({Bytes("PWBD"),
                                              {1, 0, 0, 0},
                                              {1, 0, 0, 0},
                                              ByteVector(recordHash.begin(), recordHash.end()),
                                              ByteVector(payloadHash.begin(), payloadHash.end())});
    EXPECT_EQ(image, expected);

    std::vector<digest::EntryHashes> parsed;
    std::string error;
    ASSERT_TRUE(digest::ParseDigest(image, parsed, error)) << error;
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].record, recordHash);
    EXPECT_EQ(parsed[0].payload, payloadHash);
    // SHA-256 itself, on the FIPS 180-4 example "abc".
    EXPECT_EQ(digest::HexOf(Sha256Of({Bytes("abc")})),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(BookDigest, ProgramRecordIsMagicVersionLengthThenHash)
{
    const ByteVector program = Bytes("starter bytes");
    const Sha256Hash hash = Sha256Of({program});
    const digest::ProgramHash record{std::uint32_t(program.size()), hash};
    const ByteVector image = digest::ProgramHashImage(record);
    // "starter bytes" is 13 bytes long, and the image comes to 4 + 4 + 4 + 32 = 44 bytes.
    EXPECT_EQ(image, Concatenated({Bytes("PWPD"), {1, 0, 0, 0}, {13, 0, 0, 0}, ByteVector(hash.begin(), hash.end())}));

    digest::ProgramHash parsed;
    std::string error;
    ASSERT_TRUE(digest::ParseProgramHash(image, parsed, error)) << error;
    EXPECT_EQ(parsed, record);
    EXPECT_EQ(digest::ProgramLengthProblem(parsed, 13), "");
    // The second argument is the length found, while the record holds the length packed, so the
    // message gives 14 first and 13 second.
    EXPECT_EQ(digest::ProgramLengthProblem(parsed, 14), "it is 14 bytes, but 13 were packed");
}

TEST(BookDigest, ProgramRecordsNotOfThisLayoutAreRefusedNamingTheField)
{
    const ByteVector good = digest::ProgramHashImage({5, {}});
    // Works on a copy of the good record, so each case differs from it by one change only.
    const auto spoiled = [&](const std::function<void(ByteVector&)>& spoil) {
        ByteVector image = good;
        spoil(image);
        return image;
    };
    // Setting byte 2 turns PWPD into PWBD, the magic of the book digest. Byte 4 is the lowest byte
    // of the version. Dropping or adding a byte moves the size from 44 to 43 or 45.
    const struct {
        const char* what;
        ByteVector image;
        std::string error;
    } cases[] = {
        {"empty", {}, "it does not start with its magic and header (offset 0)"},
        {"the digest's magic", spoiled([](ByteVector& b) { b[2] = 'B'; }),
         "it does not start with its magic and header (offset 0)"},
        {"another version", spoiled([](ByteVector& b) { b[4] = 2; }), "version 2 at offset 4 is not 1"},
        {"the hash cut short", spoiled([](ByteVector& b) { b.pop_back(); }), "it is 43 bytes, not 44"},
        {"a byte added", spoiled([](ByteVector& b) { b.push_back(0); }), "it is 45 bytes, not 44"},
    };
    for (const auto& c : cases) {
        digest::ProgramHash parsed;
        std::string error;
        EXPECT_FALSE(digest::ParseProgramHash(c.image, parsed, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}
