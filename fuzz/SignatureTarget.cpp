// Fuzz target for the readers of signing: the signature entry (checked
// against a digest, as a reader checks a book) and the key file.
#include "TargetBodies.h"
#include "Targets.h"

#include "container/SigningKey.h"
#include "format/BookSignature.h"

#include <nettle/eddsa.h>

namespace pw::fuzz {

namespace {

// The first byte says which reader gets the rest: even the signature entry, odd the key file.
constexpr char SignatureKind = 0, KeyFileKind = 1;

const ByteVector Digest = {'P', 'W', 'B', 'D', 1, 0, 0, 0, 0, 0, 0, 0};

ByteSpan SpanOf(QByteArrayView bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())};
}

// A key whose secret is 32 bytes of 7.
SigningKey FixedKey()
{
    SigningKey key{"Kitchen Garden Press", {}, keyfile::SecretKey{}};
    key.secretKey->fill(7);
    ed25519_sha512_public_key(key.publicKey.data(), key.secretKey->data());
    return key;
}

// A signature read writes back the same bytes, and a reader's verdict names a problem whenever it fails.
void ReadSignature(QByteArrayView bytes)
{
    const ByteSpan span = SpanOf(bytes);
    const ByteVector image(span.begin(), span.end());
    signature::BookSignature parsed;
    std::string error;
    if (signature::ParseSignature(image, parsed, error))
        Require(signature::SignatureImage(parsed) == image, "a signature read back writes different bytes");
    const signature::SignatureState state = signature::CheckSignature(&Digest, &image);
    Require((state.verdict == signature::Verdict::Failed) == !state.problem.empty(),
            "a failed signature names no problem, or a good one names one");
}

// A key file read writes back the same text.
void ReadKeyFile(QByteArrayView bytes)
{
    const std::string text(bytes.data(), std::size_t(bytes.size()));
    keyfile::KeyFile key;
    std::string error;
    if (!keyfile::ParseKeyFile(text, key, error)) {
        Require(!error.empty(), "a key file refused without a reason");
        return;
    }
    const std::string written = keyfile::KeyFileText(key);
    Require(written == text || written == text + '\n', "a key file read back writes different text");
}

QByteArray Kind(char kind, QByteArrayView body)
{
    return QByteArray(1, kind) + body.toByteArray();
}

}  // namespace

void RunSignature(QByteArrayView input)
{
    if (input.isEmpty())
        return;
    if (input[0] % 2 == SignatureKind)
        ReadSignature(input.sliced(1));
    else
        ReadKeyFile(input.sliced(1));
}

QList<QByteArray> SignatureSeeds()
{
    const SigningKey key = FixedKey();
    SigningKey publicKey = key;
    publicKey.secretKey.reset();
    const QByteArray digest(reinterpret_cast<const char*>(Digest.data()), qsizetype(Digest.size()));
    const std::string secretText = keyfile::KeyFileText(key), publicText = keyfile::KeyFileText(publicKey);
    return {Kind(SignatureKind, SignatureEntry(key, digest)),
            Kind(KeyFileKind, QByteArrayView(secretText.data(), qsizetype(secretText.size()))),
            Kind(KeyFileKind, QByteArrayView(publicText.data(), qsizetype(publicText.size())))};
}

}  // namespace pw::fuzz
