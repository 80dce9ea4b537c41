// SHA-256 (FIPS 180-4): nettle's on Linux (Sha256.cpp), Windows' own
// (windows/Sha256.cpp) in the Windows starter, where nettle is missing.
#pragma once

#include "format/Bytes.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace pw {

using Sha256Hash = std::array<std::uint8_t, 32>;

// A hash of a message given in pieces, so a long one needs no buffer of its
// length. Throws FormatError where the system's hash is not available.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void Add(ByteSpan part);
    // The hash of all parts added; the stream is spent.
    Sha256Hash Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The hash of the concatenation of `parts`, in order.
inline Sha256Hash Sha256Of(std::initializer_list<ByteSpan> parts)
{
    Sha256Stream stream;
    for (const ByteSpan part : parts)
        stream.Add(part);
    return stream.Finish();
}

}  // namespace pw
