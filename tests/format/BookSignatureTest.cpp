// Book signatures and key files without Qt: a signature holds for the digest
// it was made over and for nothing else, and damaged entries and key files
// are named with the field that is wrong.
#include "format/BookSignature.h"
#include "format/SigningKeyFile.h"

#include <gtest/gtest.h>
#include <nettle/eddsa.h>
#include <string>

using namespace pw;

namespace {

// RFC 8032, section 7.1, test 1.
constexpr char Rfc8032Secret[] = "9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f";
constexpr char Rfc8032Public[] = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
// 128 hexadecimal digits for 64 bytes, in two literals that the compiler joins. The signed message
// of this RFC example has no bytes.
constexpr char Rfc8032EmptySignature[] =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2465"
    "5141438e7a100b";

// Size counts bytes, so the text must hold at least 2 * Size digits: FromHex<32> reads 64. The
// length is not checked here, and std::stoi throws on a pair that does not start with a number.
template <std::size_t Size>
std::array<std::uint8_t, Size> FromHex(const char* hex)
{
    std::array<std::uint8_t, Size> bytes{};
    for (std::size_t i = 0; i < Size; ++i)
        bytes[i] = std::uint8_t(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return bytes;
}

const keyfile::SecretKey Secret = FromHex<32>(Rfc8032Secret);
const ed25519::PublicKey Public = FromHex<32>(Rfc8032Public);
// A digest in the layout PWBD, version 1, count 0: twelve bytes with no entries after them.
const ByteVector Digest = {'P', 'W', 'B', 'D', 1, 0, 0, 0, 0, 0, 0, 0};

// Signs the message made from key name and digest together, so the signature covers the name too.
// The name is read back from the struct because the parameter has been moved from by then.
signature::BookSignature SignedBy(std::string name, const ByteVector& digest)
{
    signature::BookSignature signature{std::move(name), Public, {}};
    const ByteVector message = signature::SignedMessage(signature.keyName, digest);
    ed25519_sha512_sign(Public.data(), Secret.data(), message.size(), message.data(), signature.signature.data());
    return signature;
}

// `image` cut after its header, with a key name of 0 bytes.
ByteVector EmptyName(const ByteVector& image)
{
    // The header ends with the byte that gives the name's size, at offset 104, so it is the last
    // byte left after the cut.
    ByteVector cut(image.begin(), image.begin() + signature::KeyNameAt);
    cut.back() = 0;
    return cut;
}

// Takes the signature by reference, so it can stand for a missing digest but not for a missing
// signature; that case calls CheckSignature itself.
signature::SignatureState Check(const ByteVector* digest, const ByteVector& signatureImage)
{
    return signature::CheckSignature(digest, &signatureImage);
}

}  // namespace

TEST(Ed25519, ChecksTheRfc8032KnownAnswer)
{
    const auto signature = FromHex<64>(Rfc8032EmptySignature);
    EXPECT_TRUE(ed25519::Verify(Public, {}, signature));
    auto changed = signature;
    // One flipped bit is enough to make the signature fail.
    changed[10] ^= 1;
    EXPECT_FALSE(ed25519::Verify(Public, {}, changed));
    // The length fits eight groups of four characters with seven colons between them: 8 * 4 + 7 =
    // 39.
    EXPECT_EQ(ed25519::Fingerprint(Public).size(), 39u);
    EXPECT_EQ(ed25519::Fingerprint(Public)[4], ':');
}

TEST(BookSignature, HoldsForTheDigestItSigns)
{
    const ByteVector image = signature::SignatureImage(SignedBy("Kitchen Garden Press", Digest));
    // "Kitchen Garden Press" has 20 bytes and follows the 105-byte header directly, so the entry
    // has 125 bytes.
    ASSERT_EQ(image.size(), signature::KeyNameAt + 20);
    const signature::SignatureState state = Check(&Digest, image);
    EXPECT_EQ(state.verdict, signature::Verdict::Signed) << state.problem;
    EXPECT_EQ(state.Line(), "Signed by Kitchen Garden Press (" + ed25519::Fingerprint(Public) + ")");
    EXPECT_EQ(state.publicKey, Public);
}

TEST(BookSignature, FailsWhenAnyByteOfDigestOrSignatureChanges)
{
    const ByteVector image = signature::SignatureImage(SignedBy("Press", Digest));
    for (std::size_t at = 0; at < Digest.size(); ++at) {
        ByteVector digest = Digest;
        digest[at] ^= 0x40;
        EXPECT_EQ(Check(&digest, image).verdict, signature::Verdict::Failed) << "digest byte " << at;
    }
    // Walks over all 110 bytes: header fields, key, signature and name. A changed name byte still
    // gives a valid name, as 'P' becomes 'R', so there it is the signed message that no longer
    // matches.
    for (std::size_t at = 0; at < image.size(); ++at) {
        ByteVector changed = image;
        changed[at] ^= 0x02;
        EXPECT_EQ(Check(&Digest, changed).verdict, signature::Verdict::Failed) << "signature byte " << at;
    }
    // A digest that only grew must fail as well, although its first twelve bytes are still the
    // signed ones.
    ByteVector longer = Digest;
    longer.push_back(0);
    EXPECT_EQ(Check(&longer, image).verdict, signature::Verdict::Failed);
}

TEST(BookSignature, WithoutSignatureOrDigest)
{
    // Having no signature entry is a state of its own, apart from a failed one.
    EXPECT_EQ(signature::CheckSignature(&Digest, nullptr).Line(), "Not signed");
    // A signature without a digest counts as failed, not as unsigned, so dropping the digest
    // cannot make a signed book look like one that never was.
    const signature::SignatureState state = Check(nullptr, signature::SignatureImage(SignedBy("Press", Digest)));
    EXPECT_EQ(state.verdict, signature::Verdict::Failed);
    EXPECT_EQ(state.problem, "the book has no digest for its signature to hold");
}

TEST(BookSignature, DamagedEntriesAreNamed)
{
    const ByteVector good = signature::SignatureImage(SignedBy("Press", Digest));
    auto with = [&](std::size_t at, std::uint8_t byte) {
        ByteVector image = good;
        image[at] = byte;
        return image;
    };
    // Both names are signed as they stand, so the signature itself fits them and the refusal comes
    // from the check of the name. In each the bad byte is the fifth, at offset 4 of the name.
    const ByteVector controlName = signature::SignatureImage(SignedBy("Pres\n", Digest));
    const ByteVector invalidName = signature::SignatureImage(SignedBy("Pres\xff", Digest));
    // With the name "Press" the good entry has 105 + 5 = 110 bytes. A size byte of 6 would need
    // 111. The entry with the empty name ends right after its header, so its size of 0 agrees with
    // the end of the entry and the rule of 1 to 255 bytes is the one that refuses it.
    const struct {
        const char* what;
        ByteVector image;
        const char* error;
    } cases[] = {
        {"short", ByteVector(good.begin(), good.begin() + 104),
         "the signature has 104 bytes, fewer than its 105-byte header"},
        {"magic", with(0, 'X'), "the signature does not begin with PWBS at offset 0"},
        {"version", with(4, 2), "the signature's version 2 is not 1 at offset 4"},
        {"name size", with(104, 6),
         "the signature's key name of 6 bytes at offset 104 does not end the entry's 110 bytes"},
        {"empty name", EmptyName(good), "a key name has 1 to 255 bytes, not 0 (key name at offset 105)"},
        {"control character", controlName,
         "the key name holds a control character at offset 4 (key name at offset 105)"},
        {"not UTF-8", invalidName, "the key name is not UTF-8 at offset 4 (key name at offset 105)"},
    };
    for (const auto& c : cases) {
        signature::BookSignature parsed;
        std::string error;
        EXPECT_FALSE(signature::ParseSignature(c.image, parsed, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // The same damage seen through CheckSignature: the verdict is Failed, and the parser's
        // message is passed on behind the name of the entry.
        const signature::SignatureState state = Check(&Digest, c.image);
        EXPECT_EQ(state.verdict, signature::Verdict::Failed) << c.what;
        EXPECT_EQ(state.problem, std::string("the entry BookSignature is damaged: ") + c.error) << c.what;
    }
}

TEST(SigningKeyFile, PublicAndSecretFilesReadBack)
{
    for (const bool secret : {false, true}) {
        // Whether the secret key is set decides which kind of file is written.
        keyfile::KeyFile key{"Jane's books", Public, {}};
        if (secret)
            key.secretKey = Secret;
        const std::string text = keyfile::KeyFileText(key);
        // Both first lines are 23 characters long, since "public" and "secret" have the same
        // length.
        EXPECT_EQ(text.substr(0, 23), secret ? keyfile::SecretFirstLine : keyfile::PublicFirstLine);
        EXPECT_NE(text.find("\nfingerprint: " + ed25519::Fingerprint(Public) + "\n"), std::string::npos);
        // The secret key's digits must occur in a secret file and must not occur in a public one.
        EXPECT_EQ(text.find(Rfc8032Secret) != std::string::npos, secret);
        keyfile::KeyFile read;
        std::string error;
        ASSERT_TRUE(keyfile::ParseKeyFile(text, read, error)) << error;
        EXPECT_EQ(read.name, key.name);
        EXPECT_EQ(read.publicKey, Public);
        EXPECT_EQ(read.secretKey, key.secretKey);
    }
}

TEST(SigningKeyFile, WrongFilesAreNamedByLine)
{
    const std::string good = keyfile::KeyFileText({"Press", Public, Secret});
    // Changes the first place where the text occurs. The text must occur in the good file: if find
    // came back with npos, replace would throw.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "line 1: not \"Pagewright public key 1\" or \"Pagewright secret key 1\""},
        {"other kind", replaced("secret key 1", "secret key 2"),
         "line 1: not \"Pagewright public key 1\" or \"Pagewright secret key 1\""},
        {"cut", good.substr(0, good.find("\nsecret")), "line 4: a key file has 5 lines"},
        {"extra line", good + "more\n", "line 6: a key file has 5 lines"},
        {"field order", replaced("name: ", "nome: "), "line 2 is not the field \"name\""},
        {"upper-case hex", replaced("public: d75a", "public: D75A"),
         "line 4: the public key is not 64 lower-case hexadecimal digits"},
        {"short secret", replaced(Rfc8032Secret, "9d61"),
         "line 5: the secret key is not 64 lower-case hexadecimal digits"},
        {"fingerprint", replaced("fingerprint: ", "fingerprint: 0"), "line 3: the fingerprint is not the public key's"},
        {"control in name", replaced("name: Press", "name: Pr\x1b[2Jess"),
         "line 2: the key name holds a control character at offset 2"},
    };
    for (const auto& c : cases) {
        keyfile::KeyFile read;
        std::string error;
        EXPECT_FALSE(keyfile::ParseKeyFile(c.text, read, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}
