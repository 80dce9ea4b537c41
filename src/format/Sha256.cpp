// SHA-256 with nettle.
#include "format/Sha256.h"

#include <nettle/sha2.h>

namespace pw {

static_assert(SHA256_DIGEST_SIZE == std::tuple_size_v<Sha256Hash>);

Sha256Hash Sha256Of(std::initializer_list<ByteSpan> parts)
{
    sha256_ctx context;
    sha256_init(&context);
    for (const ByteSpan part : parts)
        sha256_update(&context, part.size(), part.data());
    Sha256Hash hash;
    sha256_digest(&context, hash.size(), hash.data());
    return hash;
}

}  // namespace pw
