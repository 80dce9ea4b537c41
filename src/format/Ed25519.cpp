// Ed25519 with nettle's hogweed.
#include "format/Ed25519.h"

#include <nettle/eddsa.h>

namespace pw::ed25519 {

bool Verify(const PublicKey& publicKey, ByteSpan message, const Signature& signature)
{
    return ed25519_sha512_verify(publicKey.data(), message.size(), message.data(), signature.data()) == 1;
}

}  // namespace pw::ed25519
