// Byte spans and little-endian integers, the units every stored format is made of.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace pw {

// Stored integers are copied as they are; a big-endian host would need swaps.
static_assert(std::endian::native == std::endian::little);

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;
using ByteVector = std::vector<std::uint8_t>;

template <typename Int>
Int LoadLittleEndian(const std::uint8_t* at)
{
    Int value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename Int>
void StoreLittleEndian(std::uint8_t* at, Int value)
{
    std::memcpy(at, &value, sizeof value);
}

template <typename Int>
void AppendLittleEndian(ByteVector& out, Int value)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof value);
    StoreLittleEndian(out.data() + at, value);
}

}  // namespace pw
