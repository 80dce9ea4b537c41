// Checking Ed25519 signatures and naming keys by fingerprint, for signed
// books: nettle's hogweed on Linux (Ed25519.cpp), libgcrypt in the Windows
// starter, which has no hogweed (windows/Ed25519.cpp); the fingerprint is
// the same code on both (Ed25519Fingerprint.cpp). Signing is the core's
// (container/SigningKey.h).
#pragma once

#include "format/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pw::ed25519 {

inline constexpr std::size_t KeySize = 32;
inline constexpr std::size_t SignatureSize = 64;
using PublicKey = std::array<std::uint8_t, KeySize>;
using Signature = std::array<std::uint8_t, SignatureSize>;

bool Verify(const PublicKey& publicKey, ByteSpan message, const Signature& signature);

// The first 16 bytes of the public key's SHA-256, as eight groups of four
// lower-case hexadecimal digits joined by ':'.
std::string Fingerprint(const PublicKey& publicKey);

}  // namespace pw::ed25519
