// The text of a signing key file: a key's name, fingerprint and public key,
// and in the secret key file its secret too. See docs/FORMATS.md, "Signing
// key files".
#pragma once

#include "format/Ed25519.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pw::keyfile {

using SecretKey = std::array<std::uint8_t, ed25519::KeySize>;

inline constexpr std::string_view PublicFirstLine = "Pagewright public key 1";
inline constexpr std::string_view SecretFirstLine = "Pagewright secret key 1";

struct KeyFile {
    std::string name;  // as signature::IsKeyName allows
    ed25519::PublicKey publicKey{};
    std::optional<SecretKey> secretKey;  // only in a secret key file
};

// The file's text: the secret key file's when `key` holds the secret.
std::string KeyFileText(const KeyFile& key);

// The key of a file's text; false with `error` naming the line and field
// when the text is not a key file of this version or its fingerprint is not
// its public key's. Whether the secret and public keys belong together is
// for the signer to check.
bool ParseKeyFile(std::string_view text, KeyFile& out, std::string& error);

}  // namespace pw::keyfile
