// The book signature: the Ed25519 signature of a named key over the book
// digest, in the entry "BookSignature" after the digest, which does not cover
// it. See docs/FORMATS.md, "Book signature".
#pragma once

#include "format/Bytes.h"
#include "format/Ed25519.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pw {
class BookArchive;
}

namespace pw::signature {

inline constexpr char Magic[4] = {'P', 'W', 'B', 'S'};
inline constexpr std::uint32_t Version = 1;
inline constexpr std::size_t KeyNameAt = 8 + ed25519::KeySize + ed25519::SignatureSize + 1;
inline constexpr std::size_t MaxKeyNameSize = 255;
// What the signed message begins with, so that no other use of a key can
// yield a book signature.
inline constexpr std::string_view MessagePrefix = "Pagewright book signature 1";

struct BookSignature {
    std::string keyName;  // UTF-8, 1 to 255 bytes, no control characters
    ed25519::PublicKey publicKey{};
    ed25519::Signature signature{};
};

// Whether `name` can name a key; false with `error` saying why.
bool IsKeyName(std::string_view name, std::string& error);

// The bytes a key named `keyName` signs for a book whose digest entry holds
// `digestImage`.
ByteVector SignedMessage(std::string_view keyName, ByteSpan digestImage);

// The signature entry's bytes, and back; false with `error` naming the field
// and offset when they are not a signature of this version.
ByteVector SignatureImage(const BookSignature& signature);
bool ParseSignature(ByteSpan image, BookSignature& out, std::string& error);

enum class Verdict {
    NotSigned,
    Signed,  // the signature holds
    Failed,
};

// What a reader tells of a book's signature.
struct SignatureState {
    Verdict verdict = Verdict::NotSigned;
    std::string keyName;
    std::string fingerprint;
    ed25519::PublicKey publicKey{};
    std::string problem;  // why it failed

    // "Signed by NAME (FINGERPRINT)", "Not signed", or what went wrong.
    std::string Line() const;
};

// The signature of the book whose digest entry holds `digestImage` (null
// when it has none), from its signature entry `signatureImage` (null when
// it has none).
SignatureState CheckSignature(const ByteVector* digestImage, const ByteVector* signatureImage);

// The same for an opened book.
SignatureState CheckBookSignature(const BookArchive& book);

}  // namespace pw::signature
