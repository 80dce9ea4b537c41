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

struct Sha256Stream::State {
    BCRYPT_HASH_HANDLE context = nullptr;
    bool hashed = true;  // false once a call failed
};

Sha256Stream::Sha256Stream() : m_state(std::make_unique<State>())
{
    if (!BCRYPT_SUCCESS(BCryptCreateHash(Sha256Provider(), &m_state->context, nullptr, 0, nullptr, 0, 0)))
        throw FormatError("SHA-256 could not start");
}

Sha256Stream::~Sha256Stream()
{
    BCryptDestroyHash(m_state->context);
}

void Sha256Stream::Add(ByteSpan part)
{
    // One call takes at most 4 GiB; payloads stay below 2 GiB.
    m_state->hashed = m_state->hashed
                      && BCRYPT_SUCCESS(
                          BCryptHashData(m_state->context, const_cast<PUCHAR>(part.data()), ULONG(part.size()), 0));
}

Sha256Hash Sha256Stream::Finish()
{
    Sha256Hash hash{};
    if (!m_state->hashed || !BCRYPT_SUCCESS(BCryptFinishHash(m_state->context, hash.data(), ULONG(hash.size()), 0)))
        throw FormatError("SHA-256 failed");
    return hash;
}

}  // namespace pw
