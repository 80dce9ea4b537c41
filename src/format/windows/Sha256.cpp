// SHA-256 with Windows' cryptography primitives (bcrypt), where nettle is
// missing.
#include "format/Sha256.h"

#include "format/FormatError.h"

#include <windows.h>

#include <bcrypt.h>

namespace pw {

namespace {

// The algorithm provider, opened once for the program's life.
BCRYPT_ALG_HANDLE Sha256Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            opened = nullptr;
        return opened;
    }();
    if (!provider)
        throw FormatError("SHA-256 is not available on this system");
    return provider;
}

}  // namespace

Sha256Hash Sha256Of(std::initializer_list<ByteSpan> parts)
{
    BCRYPT_HASH_HANDLE context = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(Sha256Provider(), &context, nullptr, 0, nullptr, 0, 0)))
        throw FormatError("SHA-256 could not start");
    bool hashed = true;
    for (const ByteSpan part : parts) {
        // One call takes at most 4 GiB; payloads stay below 2 GiB.
        hashed = hashed
                 && BCRYPT_SUCCESS(BCryptHashData(context, const_cast<PUCHAR>(part.data()), ULONG(part.size()), 0));
    }
    Sha256Hash hash{};
    hashed = hashed && BCRYPT_SUCCESS(BCryptFinishHash(context, hash.data(), ULONG(hash.size()), 0));
    BCryptDestroyHash(context);
    if (!hashed)
        throw FormatError("SHA-256 failed");
    return hash;
}

}  // namespace pw
