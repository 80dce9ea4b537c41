// Signing keys: Ed25519 key pairs made with nettle's hogweed, their files
// (format/SigningKeyFile.h) and the book signatures they make. A key is a
// name and a fingerprint, not an identity: anyone can make a key of any name.
#pragma once

#include "format/SigningKeyFile.h"

#include <QByteArray>
#include <QString>

namespace pw {

using SigningKey = keyfile::KeyFile;

// A new key named `name` from the system's random source. Throws Error when
// the name cannot name a key.
SigningKey NewSigningKey(const QString& name);

// Where `pwbook key new` puts the public key of a secret key file: beside it, ".pub" added.
QString PublicKeyPathFor(const QString& secretKeyPath);

// Writes the key's secret file, created with mode 0600 and refused where a
// file is, and its public file beside it. Throws Error naming the file.
void WriteKeyPair(const SigningKey& key, const QString& secretKeyPath);

// The key in a key file; with `needSecret` only a secret key file whose
// secret and public keys belong together. Throws Error naming the file and
// line.
SigningKey ReadKeyFile(const QString& path, bool needSecret);

// The signature entry of `key` (with its secret) for the digest entry `digestImage`.
QByteArray SignatureEntry(const SigningKey& key, QByteArrayView digestImage);

}  // namespace pw
