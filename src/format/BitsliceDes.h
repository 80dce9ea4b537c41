// DES in ECB mode over many blocks at once, bitsliced: every bit of a block
// becomes one bit of a machine word, so 64 to 256 blocks go through the
// rounds together as plain boolean operations, without table look-ups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pw {

class BitsliceDes {
public:
    // How wide the words are: 64 blocks per batch in portable C++, 128 with
    // SSE2, 256 with AVX2, 512 with AVX-512 (listed by width). All paths
    // give the same bytes.
    enum class Path { Portable, Sse2, Avx2, Avx512 };

    // The widest path this processor runs, found once at run time.
    static Path Fastest();
    // Whether this processor runs `path` (Portable always).
    static bool Runs(Path path);

    // `key` holds the 8 key bytes, the first the most significant; their
    // parity bits are ignored. `path` must be one the processor runs.
    explicit BitsliceDes(const uint8_t* key, Path path = Fastest());

    // Enciphers or deciphers `length` bytes, a multiple of 8, block by block
    // from `in` to `out`. The two may be the same buffer but must not
    // overlap otherwise. Any length works; a last part shorter than a batch
    // goes through the narrowest path that holds it in one batch.
    // Thread-safe: the object is not changed.
    void Encipher(const uint8_t* in, uint8_t* out, size_t length) const;
    void Decipher(const uint8_t* in, uint8_t* out, size_t length) const;

    static constexpr int Rounds = 16;
    static constexpr int RoundKeyBits = 48;
    // Each round key bit as a word of all zeros or all ones.
    using RoundKeys = std::array<uint64_t, Rounds * RoundKeyBits>;

private:
    RoundKeys m_encipherKeys{};
    RoundKeys m_decipherKeys{};  // the same rounds in reverse order
    Path m_path;
};

}  // namespace pw
