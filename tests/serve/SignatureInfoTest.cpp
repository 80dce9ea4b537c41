// Who signed a book, as the browser reader's /info answers it for the About
// view: signed, not signed, or a signature that fails.
#include "FakeBook.h"
#include "format/BookSignature.h"
#include "format/EntryNames.h"
#include "starter/serve/BookJson.h"

#include <gtest/gtest.h>
#include <nettle/eddsa.h>

using namespace pw;

namespace {

const std::string Digest("PWBD\x01\x00\x00\x00\x00\x00\x00\x00", 12);

// A book whose digest is signed by "Kitchen Garden Press", a key whose secret is 32 bytes of 9.
pw::testing::FakeBook SignedBook(ed25519::PublicKey& publicKey)
{
    std::array<std::uint8_t, ed25519::KeySize> secret;
    secret.fill(9);
    ed25519_sha512_public_key(publicKey.data(), secret.data());
    signature::BookSignature signature{"Kitchen Garden Press", publicKey, {}};
    const ByteVector digest(Digest.begin(), Digest.end());
    const ByteVector message = signature::SignedMessage(signature.keyName, digest);
    ed25519_sha512_sign(publicKey.data(), secret.data(), message.size(), message.data(), signature.signature.data());
    const ByteVector image = signature::SignatureImage(signature);
    pw::testing::FakeBook book;
    book.records[std::string(entry::BookDigest)] = Digest;
    book.records[std::string(entry::BookSignature)] = std::string(image.begin(), image.end());
    return book;
}

}  // namespace

TEST(SignatureInfo, InfoNamesTheSignerOrSaysNotSigned)
{
    ed25519::PublicKey publicKey;
    pw::testing::FakeBook book = SignedBook(publicKey);
    const std::string fingerprint = ed25519::Fingerprint(publicKey);
    EXPECT_NE(serve::InfoJson(book).find("\"Signature\":{\"State\":\"signed\",\"Signer\":\"Kitchen Garden Press\","
                                         "\"Fingerprint\":\""
                                         + fingerprint + "\",\"Line\":\"Signed by Kitchen Garden Press (" + fingerprint
                                         + ")\"}"),
              std::string::npos)
        << serve::InfoJson(book);

    book.records[std::string(entry::BookDigest)][11] = 1;  // the book changed after signing
    EXPECT_NE(serve::InfoJson(book).find("\"State\":\"failed\""), std::string::npos) << serve::InfoJson(book);

    const pw::testing::FakeBook unsignedBook;
    EXPECT_NE(serve::InfoJson(unsignedBook)
                  .find("\"Signature\":{\"State\":\"unsigned\",\"Signer\":\"\","
                        "\"Fingerprint\":\"\",\"Line\":\"Not signed\"}"),
              std::string::npos)
        << serve::InfoJson(unsignedBook);
}
