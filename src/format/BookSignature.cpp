// Book signatures: their entry's bytes and their check.
#include "format/BookSignature.h"

#include "format/BookArchive.h"
#include "format/EntryNames.h"
#include "format/Utf8.h"

#include <algorithm>
#include <cstring>

namespace pw::signature {

namespace {

// The entry holds Magic in bytes 0 to 3 and Version in 4 to 7. With Ed25519's 32-byte keys and
// 64-byte signatures the key starts at 8, the signature at 40, the name's size byte at 104 and the
// name at 105. SignatureImage appends in this order without using these offsets, so the two must
// change together.
constexpr std::size_t PublicKeyAt = 8;
constexpr std::size_t SignatureAt = PublicKeyAt + ed25519::KeySize;
constexpr std::size_t NameSizeAt = SignatureAt + ed25519::SignatureSize;

std::string At(std::size_t offset)
{
    return " at offset " + std::to_string(offset);
}

// The entry's bytes as a reader stores them; false when the book has none.
bool ReadEntry(const BookArchive& book, std::string_view name, ByteVector& out)
{
    std::string error;
    return book.ReadRecord(name, out, error);
}

}  // namespace

bool IsKeyName(std::string_view name, std::string& error)
{
    // The size counts bytes, not characters. Its upper limit is what one size byte can hold, which
    // the casts in SignedMessage and SignatureImage rely on.
    if (name.empty() || name.size() > MaxKeyNameSize) {
        error = "a key name has 1 to " + std::to_string(MaxKeyNameSize) + " bytes, not " + std::to_string(name.size());
        return false;
    }
    if (const std::size_t bad = FirstInvalidUtf8(name); bad != std::string_view::npos) {
        error = "the key name is not UTF-8" + At(bad);
        return false;
    }
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t start = at;
        const char32_t c = NextCodePoint(name, at);
        // Refuses 0x00 to 0x1f and 0x7f to 0x9f. The test needs decoded characters: a plain À is
        // stored as C3 80, whose second byte alone would look like a control character.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
            error = "the key name holds a control character" + At(start);
            return false;
        }
    }
    return true;
}

// The size byte marks where the name ends, so name and digest bytes cannot trade places: without
// it "ab" before "c" would read like "a" before "bc". The name must already satisfy IsKeyName, as
// its length is not checked here.
ByteVector SignedMessage(std::string_view keyName, ByteSpan digestImage)
{
    ByteVector message(MessagePrefix.begin(), MessagePrefix.end());
    message.push_back(std::uint8_t(keyName.size()));
    message.insert(message.end(), keyName.begin(), keyName.end());
    message.insert(message.end(), digestImage.begin(), digestImage.end());
    return message;
}

ByteVector SignatureImage(const BookSignature& signature)
{
    ByteVector image(std::begin(Magic), std::end(Magic));
    AppendLittleEndian(image, Version);
    image.insert(image.end(), signature.publicKey.begin(), signature.publicKey.end());
    image.insert(image.end(), signature.signature.begin(), signature.signature.end());
    image.push_back(std::uint8_t(signature.keyName.size()));
    image.insert(image.end(), signature.keyName.begin(), signature.keyName.end());
    return image;
}

bool ParseSignature(ByteSpan image, BookSignature& out, std::string& error)
{
    // This comes first because the reads at fixed offsets below, up to the size byte at 104, rely
    // on it.
    if (image.size() < KeyNameAt) {
        error = "the signature has " + std::to_string(image.size()) + " bytes, fewer than its "
                + std::to_string(KeyNameAt) + "-byte header";
        return false;
    }
    if (std::memcmp(image.data(), Magic, sizeof Magic) != 0) {
        error = "the signature does not begin with PWBS" + At(0);
        return false;
    }
    if (const auto version = LoadLittleEndian<std::uint32_t>(image.data() + 4); version != Version) {
        error = "the signature's version " + std::to_string(version) + " is not 1" + At(4);
        return false;
    }
    const std::size_t nameSize = image[NameSizeAt];
    // The match is exact, so trailing bytes are refused as well as missing ones: a 5-byte name
    // needs an entry of 110 bytes.
    if (image.size() != KeyNameAt + nameSize) {
        error = "the signature's key name of " + std::to_string(nameSize) + " bytes" + At(NameSizeAt)
                + " does not end the entry's " + std::to_string(image.size()) + " bytes";
        return false;
    }
    // From here on `out` is written, although the name can still be refused; after a false answer
    // its contents are not to be used.
    std::copy_n(image.data() + PublicKeyAt, ed25519::KeySize, out.publicKey.begin());
    std::copy_n(image.data() + SignatureAt, ed25519::SignatureSize, out.signature.begin());
    out.keyName.assign(reinterpret_cast<const char*>(image.data() + KeyNameAt), nameSize);
    // IsKeyName counts offsets from the start of the name, so the name's own place is added:
    // offset 3 in a name at 105 is byte 108 of the entry.
    if (!IsKeyName(out.keyName, error)) {
        error += " (key name" + At(KeyNameAt) + ")";
        return false;
    }
    return true;
}

std::string SignatureState::Line() const
{
    switch (verdict) {
    case Verdict::NotSigned:
        return "Not signed";
    case Verdict::Signed:
        return "Signed by " + keyName + " (" + fingerprint + ")";
    case Verdict::Failed:
        break;
    }
    return "Signature FAILED: " + problem;
}

SignatureState CheckSignature(const ByteVector* digestImage, const ByteVector* signatureImage)
{
    SignatureState state;
    if (!signatureImage)
        return state;
    // Failed is set before the checks and replaced only after the last one, so every early return
    // below reports a failure.
    state.verdict = Verdict::Failed;
    BookSignature signature;
    if (!ParseSignature(*signatureImage, signature, state.problem)) {
        state.problem = "the entry " + std::string(entry::BookSignature) + " is damaged: " + state.problem;
        return state;
    }
    // Filled in before the digest and the signature are checked, so that a failed state can still
    // tell which key the entry names.
    state.keyName = signature.keyName;
    state.publicKey = signature.publicKey;
    state.fingerprint = ed25519::Fingerprint(signature.publicKey);
    if (!digestImage) {
        state.problem = "the book has no digest for its signature to hold";
        return state;
    }
    // The message is rebuilt from the entry's own name and the digest entry's bytes, so a change
    // to either makes the check fail. The key comes from the entry too: Signed means that this key
    // made the signature, not whose key it is.
    if (!ed25519::Verify(signature.publicKey, SignedMessage(signature.keyName, *digestImage), signature.signature)) {
        state.problem = "the signature of " + signature.keyName + " (" + state.fingerprint
                        + ") does not match the book: it was changed after it was signed";
        return state;
    }
    state.verdict = Verdict::Signed;
    return state;
}

SignatureState CheckBookSignature(const BookArchive& book)
{
    ByteVector digest, signature;
    const bool hasDigest = ReadEntry(book, entry::BookDigest, digest);
    const bool hasSignature = ReadEntry(book, entry::BookSignature, signature);
    // A null pointer stands for a missing entry, which an empty vector could not: a missing
    // signature gives NotSigned, an empty one Failed.
    return CheckSignature(hasDigest ? &digest : nullptr, hasSignature ? &signature : nullptr);
}

}  // namespace pw::signature
