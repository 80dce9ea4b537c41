// The bitsliced DES on every path this processor runs: published known
// answers, and the same bytes as nettle for random keys and lengths.
#include "format/BitsliceDes.h"

#include "DesKnownAnswers.h"

#include <gtest/gtest.h>
#include <nettle/des.h>

#include <random>
#include <string>
#include <vector>

using namespace pw;

namespace {

using Bytes = std::vector<uint8_t>;
using Path = BitsliceDes::Path;

// Takes two digits per byte, so "0f10" gives 15 and 16. An odd last digit would be read as a byte
// of its own.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A path this processor lacks is left out, so the tests pass over it without a failure.
std::vector<Path> RunnablePaths()
{
    std::vector<Path> paths;
    for (Path path : {Path::Portable, Path::Sse2, Path::Avx2, Path::Avx512})
        if (BitsliceDes::Runs(path))
            paths.push_back(path);
    return paths;
}

std::string NameOf(Path path)
{
    const char* const names[] = {"portable", "SSE2", "AVX2", "AVX-512"};
    // The enum's number is the index, so the names have to stand in the order of Path.
    return names[int(path)];
}

// The expected bytes. Nettle enciphers each 8-byte block on its own and asserts that the length is
// a multiple of 8.
Bytes NettleEncipher(const Bytes& key, const Bytes& plain)
{
    des_ctx ctx;
    des_set_key(&ctx, key.data());
    Bytes out(plain.size());
    des_encrypt(&ctx, plain.size(), out.data(), plain.data());
    return out;
}

Bytes Random(std::mt19937_64& random, size_t size)
{
    Bytes bytes(size);
    // One 64-bit draw per byte, of which the low eight bits are kept.
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

}  // namespace

// Each known answer's block is also placed at every lane of a full batch,
// among others.
TEST(BitsliceDes, MatchesKnownAnswersOnEveryPath)
{
    for (Path path : RunnablePaths()) {
        for (const DesKnownAnswer& c : DesKnownAnswers) {
            const BitsliceDes des(FromHex(c.key).data(), path);
            const Bytes plain = FromHex(c.plain), cipher = FromHex(c.cipher);
            // The lanes sit at the edges of the batch widths: 63 and 64 fall on both sides of the
            // first 64 blocks, and 511 is the last block, bytes 4088 to 4095.
            for (size_t lane : {0, 1, 63, 64, 127, 255, 511}) {
                Bytes batch(512 * 8, 0x5a);
                std::copy(plain.begin(), plain.end(), batch.begin() + 8 * lane);
                des.Encipher(batch.data(), batch.data(), batch.size());
                EXPECT_EQ(Bytes(batch.begin() + 8 * lane, batch.begin() + 8 * lane + 8), cipher)
                    << NameOf(path) << " key " << c.key << " lane " << lane;
                // Deciphers what Encipher just left in the same buffer, so this is a round trip in
                // place.
                des.Decipher(batch.data(), batch.data(), batch.size());
                EXPECT_EQ(Bytes(batch.begin() + 8 * lane, batch.begin() + 8 * lane + 8), plain);
            }
        }
    }
}

// Lengths around each batch width (64 to 512 blocks) and random ones up to
// 3 MB, random keys, both directions, into another buffer and in place.
TEST(BitsliceDes, GivesNettlesBytesForAnyKeyAndLength)
{
    // The fixed seed gives the same keys and lengths on every run.
    std::mt19937_64 random(16);
    std::vector<size_t> lengths = {0,       8,       16,      63 * 8,  64 * 8,  65 * 8,  127 * 8, 128 * 8,
                                   129 * 8, 255 * 8, 256 * 8, 257 * 8, 511 * 8, 512 * 8, 513 * 8, 1024 * 8 + 8};
    // Rounds down to whole blocks: a draw of 1000007 becomes 1000000.
    for (int i = 0; i < 6; ++i)
        lengths.push_back(size_t(random() % (3 << 20)) / 8 * 8);
    for (Path path : RunnablePaths()) {
        for (size_t length : lengths) {
            const Bytes key = Random(random, 8), plain = Random(random, length);
            const BitsliceDes des(key.data(), path);
            const Bytes expected = NettleEncipher(key, plain);
            Bytes cipher(length);
            des.Encipher(plain.data(), cipher.data(), length);
            ASSERT_EQ(cipher, expected) << NameOf(path) << " length " << length;
            // Encipher wrote to a second buffer above; the copy lets Decipher work in place.
            Bytes back = cipher;
            des.Decipher(back.data(), back.data(), length);
            ASSERT_EQ(back, plain) << NameOf(path) << " length " << length;
        }
    }
}
