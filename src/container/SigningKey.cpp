// Signing keys with nettle's hogweed.
#include "container/SigningKey.h"

#include "Error.h"
#include "base/WholeFile.h"
#include "format/BookSignature.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <nettle/eddsa.h>

namespace pw {

namespace {

// Makes Ed25519 keys, stores them as a pair of files, reads them back and signs with them. A new
// key starts as random secret bytes from which the public key is derived; the same derivation
// later checks that a file's two keys match. Reading reports problems as text from KeyFileProblem,
// which ReadKeyFile turns into an Error naming the file. SignatureEntry relies on its caller to
// pass a key that holds its secret.
constexpr int SecretFileMode = 0600;
constexpr int PublicFileMode = 0644;

// The span only refers to the bytes, so the viewed data must outlive it.
ByteSpan SpanOf(QByteArrayView bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())};
}

ed25519::PublicKey PublicKeyOf(const keyfile::SecretKey& secret)
{
    ed25519::PublicKey publicKey;
    ed25519_sha512_public_key(publicKey.data(), secret.data());
    return publicKey;
}

constexpr qint64 MaxKeyFileSize = 4096;

// Why `text` is not a usable key file; empty when it is, with `key` read.
std::string KeyFileProblem(const QByteArray& text, bool needSecret, SigningKey& key)
{
    std::string error;
    if (text.size() > MaxKeyFileSize)
        return "a key file has fewer than 4096 bytes";
    if (!keyfile::ParseKeyFile(text.toStdString(), key, error))
        return error;
    if (needSecret && !key.secretKey)
        return "it is a public key file; signing needs the secret key file";
    // Checked whenever a secret is present, even if needSecret is false. Signing uses both keys,
    // and a mismatched pair would make signatures that do not verify.
    if (key.secretKey && PublicKeyOf(*key.secretKey) != key.publicKey)
        return "line 5: the secret key is not the public key's";
    return {};
}

void WriteKeyFile(const QString& path, const std::string& text, int mode)
{
    WholeFile file(path, mode);
    file.Write(QByteArrayView(text.data(), qsizetype(text.size())));
    file.Commit();
}

}  // namespace

SigningKey NewSigningKey(const QString& name)
{
    SigningKey key;
    key.name = name.toStdString();
    std::string error;
    if (!signature::IsKeyName(key.name, error))
        throw Error(QString::fromStdString(error));
    keyfile::SecretKey& secret = key.secretKey.emplace();
    // The generator fills whole 32-bit words, so the secret's 32 bytes are passed as a range of
    // eight.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(secret.data()),
                                         reinterpret_cast<quint32*>(secret.data() + secret.size()));
    key.publicKey = PublicKeyOf(secret);
    return key;
}

QString PublicKeyPathFor(const QString& secretKeyPath)
{
    return secretKeyPath + QStringLiteral(".pub");
}

void WriteKeyPair(const SigningKey& key, const QString& secretKeyPath)
{
    const QString publicKeyPath = PublicKeyPathFor(secretKeyPath);
    // Both paths are checked before either file is written, so an existing public key file stops
    // the call before a secret file appears.
    for (const QString& path : {secretKeyPath, publicKeyPath}) {
        // exists() follows links and answers false for one whose target is missing; isSymLink()
        // catches that case.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            throw Error(QStringLiteral("%1 already exists; a key is never written over").arg(path));
    }
    WriteKeyFile(secretKeyPath, keyfile::KeyFileText(key), SecretFileMode);
    SigningKey publicKey = key;
    // The secret is dropped from the copy before its text is made, which keeps it out of the file
    // readable by everyone.
    publicKey.secretKey.reset();
    WriteKeyFile(publicKeyPath, keyfile::KeyFileText(publicKey), PublicFileMode);
}

SigningKey ReadKeyFile(const QString& path, bool needSecret)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the key file %1: %2").arg(path, file.errorString()));
    // One byte past the limit is enough to notice a file that is too large without loading it all:
    // a 5000-byte file yields 4097 bytes and is refused.
    const QByteArray text = file.read(MaxKeyFileSize + 1);
    SigningKey key;
    const std::string problem = KeyFileProblem(text, needSecret, key);
    if (!problem.empty())
        throw Error(QStringLiteral("%1 is not a usable key file: %2").arg(path, QString::fromStdString(problem)));
    return key;
}

QByteArray SignatureEntry(const SigningKey& key, QByteArrayView digestImage)
{
    signature::BookSignature signature;
    signature.keyName = key.name;
    signature.publicKey = key.publicKey;
    // The signed message is built from the key's name as well as the digest, so a signature does
    // not carry over to another name.
    const ByteVector message = signature::SignedMessage(key.name, SpanOf(digestImage));
    ed25519_sha512_sign(key.publicKey.data(), key.secretKey->data(), message.size(), message.data(),
                        signature.signature.data());
    const ByteVector image = signature::SignatureImage(signature);
    return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
}

}  // namespace pw
