// The book digest's bytes as docs/FORMATS.md lays them out, written from
// the fields by hand.
#include "format/BookDigest.h"

#include <gtest/gtest.h>

using namespace pw;

namespace {

ByteVector Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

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
    const ByteVector record = Concatenated({{9, 0, 0, 0}, Bytes("page.html"), {2, 0, 0, 0}, extra, {12, 0, 0, 0}});
    const Sha256Hash recordHash = Sha256Of({record}), payloadHash = Sha256Of({stored});

    const ByteVector image = digest::DigestImage({digest::HashesOf("page.html", extra, stored)});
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
