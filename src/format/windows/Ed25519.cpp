// Ed25519 in the Windows starter: there is no hogweed for Windows here and
// Windows' own cryptography has no Ed25519, so signatures go unchecked and
// the starter says so.
#include "format/Ed25519.h"

namespace pw::ed25519 {

bool CanVerify()
{
    return false;
}

bool Verify(const PublicKey&, ByteSpan, const Signature&)
{
    return false;
}

std::string Fingerprint(const PublicKey&)
{
    return {};
}

}  // namespace pw::ed25519
