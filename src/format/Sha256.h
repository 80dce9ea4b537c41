// SHA-256 (FIPS 180-4) over a few byte spans taken as one message: nettle's
// on Linux (Sha256.cpp), Windows' own (windows/Sha256.cpp) in the Windows
// starter, where nettle is missing.
#pragma once

#include "format/Bytes.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace pw {

using Sha256Hash = std::array<std::uint8_t, 32>;

// The hash of the concatenation of `parts`, in order.
Sha256Hash Sha256Of(std::initializer_list<ByteSpan> parts);

}  // namespace pw
