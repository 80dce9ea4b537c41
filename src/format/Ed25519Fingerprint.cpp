// Naming an Ed25519 public key by its fingerprint, on every system alike.
#include "format/Ed25519.h"
#include "format/Sha256.h"

namespace pw::ed25519 {

namespace {

constexpr std::size_t FingerprintBytes = 16;

}  // namespace

std::string Fingerprint(const PublicKey& publicKey)
{
    const Sha256Hash hash = Sha256Of({publicKey});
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
