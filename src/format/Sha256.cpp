// SHA-256 with nettle.
#include "format/Sha256.h"

#include <nettle/sha2.h>

namespace pw {

// Finish has nettle fill the whole array, so the two sizes must agree.
static_assert(SHA256_DIGEST_SIZE == std::tuple_size_v<Sha256Hash>);

// Defined here to keep nettle's types out of the header.
struct Sha256Stream::State {
    sha256_ctx context;
};

Sha256Stream::Sha256Stream() : m_state(std::make_unique<State>())
{
    sha256_init(&m_state->context);
}

// Must stand after State is complete, since unique_ptr deletes it here.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Add(ByteSpan part)
{
    sha256_update(&m_state->context, part.size(), part.data());
}

Sha256Hash Sha256Stream::Finish()
{
    Sha256Hash hash;
    sha256_digest(&m_state->context, hash.size(), hash.data());
    return hash;
}

}  // namespace pw
