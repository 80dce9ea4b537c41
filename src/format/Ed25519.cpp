// Ed25519 with nettle's hogweed.
#include "format/Ed25519.h"

#include <nettle/eddsa.h>
#include <nettle/sha2.h>

namespace pw::ed25519 {

namespace {

constexpr std::size_t FingerprintBytes = 16;

}  // namespace

bool CanVerify()
{
    return true;
}

bool Verify(const PublicKey& publicKey, ByteSpan message, const Signature& signature)
{
    return ed25519_sha512_verify(publicKey.data(), message.size(), message.data(), signature.data()) == 1;
}

std::string Fingerprint(const PublicKey& publicKey)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, publicKey.size(), publicKey.data());
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> hash;
    sha256_digest(&context, hash.size(), hash.data());
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < FingerprintBytes; ++i) {
        if (i > 0 && i % 2 == 0)
            text += ':';
        text += Hex[hash[i] >> 4];
        text += Hex[hash[i] & 15];
    }
    return text;
}

}  // namespace pw::ed25519
