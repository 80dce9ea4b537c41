// Bitsliced DES: the tables of the cipher, the S-boxes as boolean circuits
// built at compile time, and one batch routine per word width. The wide
// paths are compiled for their instruction sets through target attributes
// and chosen at run time, so the library runs on any x86-64 processor.
#include "format/BitsliceDes.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define PW_DES_X86 1
#endif

// The helpers below take and answer wide words but are always inlined into
// the routine of their path, so no call ever uses the ABI GCC warns about.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace pw {

namespace {

constexpr int BlockBits = 64;
constexpr int HalfBits = 32;
constexpr int BoxCount = 8;
constexpr int BoxInputs = 6;
constexpr int BoxOutputs = 4;

// The cipher's tables, bits numbered from 1 at the most significant bit.
constexpr uint8_t InitialPermutation[BlockBits] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                                   62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                                   57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                                   61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr uint8_t Expansion[BoxCount * BoxInputs] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                                     12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                                     22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t Permutation[HalfBits] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                           2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t KeyChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t KeyChoice2[BitsliceDes::RoundKeyBits] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t KeyShifts[BitsliceDes::Rounds] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each S-box as four rows of sixteen; the row is chosen by the outer input
// bits, the column by the inner four.
constexpr uint8_t Boxes[BoxCount][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

// --- The S-boxes as circuits -------------------------------------------------
//
// An output bit of an S-box is a boolean function of its six inputs: a truth
// table of 64 bits. It is evaluated as a tree of multiplexers, one input bit
// per level: the two row bits first, then the four column bits. A subtree
// is named by the truth table of what remains, so equal subtrees of the four
// outputs are equal expressions, which the compiler computes once.

// Which input selects at each level: the row bits (first and last) on top.
constexpr int InputAtLevel[BoxInputs] = {0, 5, 1, 2, 3, 4};

// Bit i of the table is the output for the inputs whose bits, read in level
// order from the most significant, spell i.
constexpr uint64_t OutputTable(int box, int output)
{
    uint64_t table = 0;
    for (int i = 0; i < 64; ++i) {
        int input[BoxInputs] = {};
        for (int level = 0; level < BoxInputs; ++level)
            input[InputAtLevel[level]] = (i >> (BoxInputs - 1 - level)) & 1;
        const int row = input[0] * 2 + input[5];
        const int column = input[1] * 8 + input[2] * 4 + input[3] * 2 + input[4];
        const int value = Boxes[box][row * 16 + column];
        table |= uint64_t((value >> (BoxOutputs - 1 - output)) & 1) << i;
    }
    return table;
}

constexpr uint64_t AllOnes(int level)
{
    return level == BoxInputs ? 1 : ~uint64_t(0) >> (64 - (1 << (BoxInputs - level)));
}
constexpr int HalfWidth(int level)
{
    return 1 << (BoxInputs - 1 - level);
}
// The subtables for the level's input at 0 (low half) and at 1 (high half).
constexpr uint64_t WhenZero(uint64_t table, int level)
{
    return table & (AllOnes(level + 1));
}
constexpr uint64_t WhenOne(uint64_t table, int level)
{
    return table >> HalfWidth(level);
}

template <typename Word, int Level, uint64_t Table>
[[gnu::always_inline]] inline Word Circuit(const Word* in)
{
    if constexpr (Level == BoxInputs) {
        return Table ? ~Word{} : Word{};
    } else {
        constexpr uint64_t zero = WhenZero(Table, Level), one = WhenOne(Table, Level);
        constexpr uint64_t all = AllOnes(Level + 1);
        const Word select = in[InputAtLevel[Level]];
        if constexpr (zero == one)
            return Circuit<Word, Level + 1, zero>(in);
        else if constexpr (zero == 0 && one == all)
            return select;
        else if constexpr (zero == all && one == 0)
            return ~select;
        else if constexpr (zero == 0)
            return Circuit<Word, Level + 1, one>(in) & select;
        else if constexpr (one == 0)
            return Circuit<Word, Level + 1, zero>(in) & ~select;
        else if constexpr (one == all)
            return Circuit<Word, Level + 1, zero>(in) | select;
        else if constexpr (zero == all)
            return Circuit<Word, Level + 1, one>(in) | ~select;
        else if constexpr ((zero ^ one) == all)
            return Circuit<Word, Level + 1, zero>(in) ^ select;
        else {
            const Word low = Circuit<Word, Level + 1, zero>(in);
            return low ^ ((low ^ Circuit<Word, Level + 1, one>(in)) & select);
        }
    }
}

// --- Bit positions in the sliced batch ---------------------------------------

// A batch is loaded as 64 rows of one word each, row r holding blocks
// r * lanes .. r * lanes + lanes - 1 as little-endian 64-bit lanes; after the
// transposition word b holds bit b of those lanes, for every block.
constexpr int WordOfBit(int desBit)
{
    const int index = desBit - 1;
    if constexpr (std::endian::native == std::endian::big)
        return 63 - index;
    return (index / 8) * 8 + 7 - index % 8;
}

// The cipher's state: the left half in words 0..31, the right in 32..63,
// each word one bit of the permuted block for every block of the batch.
constexpr std::array<uint8_t, BlockBits> StateSources()
{
    std::array<uint8_t, BlockBits> sources{};
    for (int i = 0; i < BlockBits; ++i)
        sources[size_t(i)] = uint8_t(WordOfBit(InitialPermutation[i]));
    return sources;
}
constexpr std::array<uint8_t, BlockBits> StateWord = StateSources();

// Where an S-box output bit (0..31) lands in the round's half of the state.
constexpr std::array<uint8_t, HalfBits> PermutedPositions()
{
    std::array<uint8_t, HalfBits> positions{};
    for (int i = 0; i < HalfBits; ++i)
        positions[size_t(Permutation[i] - 1)] = uint8_t(i);
    return positions;
}
constexpr std::array<uint8_t, HalfBits> OutputPosition = PermutedPositions();

// --- One batch ---------------------------------------------------------------

template <typename Word>
[[gnu::always_inline]] inline Word Broadcast(uint64_t value)
{
    return Word{} + value;
}

// Transposes 64 rows of 64-bit lanes: afterwards bit c of row r is what
// bit r of row c was, in every lane.
template <typename Word>
[[gnu::always_inline]] inline void Transpose(Word* rows)
{
    uint64_t mask = 0x00000000FFFFFFFFull;
    for (int width = 32; width != 0; width >>= 1, mask ^= mask << width) {
        const Word m = Broadcast<Word>(mask);
        for (int r = 0; r < 64; r = ((r | width) + 1) & ~width) {
            const Word swapped = ((rows[r] >> width) ^ rows[r | width]) & m;
            rows[r] ^= swapped << width;
            rows[r | width] ^= swapped;
        }
    }
}

template <typename Word, int Box>
[[gnu::always_inline]] inline void BoxRound(Word* target, const Word* source, const uint64_t* key)
{
    Word in[BoxInputs];
    for (int i = 0; i < BoxInputs; ++i)
        in[i] = source[Expansion[Box * BoxInputs + i] - 1] ^ Broadcast<Word>(key[Box * BoxInputs + i]);
    target[OutputPosition[Box * BoxOutputs + 0]] ^= Circuit<Word, 0, OutputTable(Box, 0)>(in);
    target[OutputPosition[Box * BoxOutputs + 1]] ^= Circuit<Word, 0, OutputTable(Box, 1)>(in);
    target[OutputPosition[Box * BoxOutputs + 2]] ^= Circuit<Word, 0, OutputTable(Box, 2)>(in);
    target[OutputPosition[Box * BoxOutputs + 3]] ^= Circuit<Word, 0, OutputTable(Box, 3)>(in);
}

// target ^= f(source, round key).
template <typename Word>
[[gnu::always_inline]] inline void Round(Word* target, const Word* source, const uint64_t* key)
{
    BoxRound<Word, 0>(target, source, key);
    BoxRound<Word, 1>(target, source, key);
    BoxRound<Word, 2>(target, source, key);
    BoxRound<Word, 3>(target, source, key);
    BoxRound<Word, 4>(target, source, key);
    BoxRound<Word, 5>(target, source, key);
    BoxRound<Word, 6>(target, source, key);
    BoxRound<Word, 7>(target, source, key);
}

// Runs one batch of sizeof(Word) * 8 blocks from `in` to `out` (which may
// be the same).
template <typename Word>
[[gnu::always_inline]] inline void Batch(const uint8_t* in, uint8_t* out, const uint64_t* keys)
{
    Word rows[BlockBits], state[BlockBits];
    std::memcpy(rows, in, sizeof rows);
    Transpose(rows);
    for (int i = 0; i < BlockBits; ++i)
        state[i] = rows[StateWord[size_t(i)]];
    Word* left = state;
    Word* right = state + HalfBits;
    for (int round = 0; round < BitsliceDes::Rounds; round += 2) {
        Round(left, right, keys + round * BitsliceDes::RoundKeyBits);
        Round(right, left, keys + (round + 1) * BitsliceDes::RoundKeyBits);
    }
    // The output is the right half, then the left, through the inverse of
    // the initial permutation.
    for (int i = 0; i < BlockBits; ++i)
        rows[StateWord[size_t(i)]] = state[(i + HalfBits) % BlockBits];
    Transpose(rows);
    std::memcpy(out, rows, sizeof rows);
}

template <typename Word>
[[gnu::always_inline]] inline void Run(const uint8_t* in, uint8_t* out, size_t length, const uint64_t* keys)
{
    constexpr size_t batchBytes = sizeof(Word) * BlockBits;
    size_t done = 0;
    for (; done + batchBytes <= length; done += batchBytes)
        Batch<Word>(in + done, out + done, keys);
    if (done < length) {
        alignas(64) uint8_t tail[batchBytes] = {};
        std::memcpy(tail, in + done, length - done);
        Batch<Word>(tail, tail, keys);
        std::memcpy(out + done, tail, length - done);
    }
}

void RunPortable(const uint8_t* in, uint8_t* out, size_t length, const uint64_t* keys)
{
    Run<uint64_t>(in, out, length, keys);
}

#ifdef PW_DES_X86
using Lanes2 = uint64_t __attribute__((vector_size(16)));
using Lanes4 = uint64_t __attribute__((vector_size(32)));
using Lanes8 = uint64_t __attribute__((vector_size(64)));

__attribute__((target("sse2"))) void RunSse2(const uint8_t* in, uint8_t* out, size_t length, const uint64_t* keys)
{
    Run<Lanes2>(in, out, length, keys);
}

__attribute__((target("avx2"))) void RunAvx2(const uint8_t* in, uint8_t* out, size_t length, const uint64_t* keys)
{
    Run<Lanes4>(in, out, length, keys);
}

// AVX-512 also merges each multiplexer's three operations into one.
__attribute__((target("avx512f"))) void RunAvx512(const uint8_t* in, uint8_t* out, size_t length, const uint64_t* keys)
{
    Run<Lanes8>(in, out, length, keys);
}
#endif

// --- Key schedule ------------------------------------------------------------

uint64_t KeyBits(const uint8_t* key)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | key[i];
    return bits;
}

// Bit `n` (from 1 at the most significant) of a `width`-bit value.
bool BitAt(uint64_t value, int width, int n)
{
    return (value >> (width - n)) & 1;
}

BitsliceDes::RoundKeys MakeRoundKeys(const uint8_t* key)
{
    const uint64_t keyBits = KeyBits(key);
    uint64_t chosen = 0;  // 56 bits: C then D
    for (uint8_t n : KeyChoice1)
        chosen = chosen << 1 | uint64_t(BitAt(keyBits, 64, n));
    uint32_t c = uint32_t(chosen >> 28), d = uint32_t(chosen & 0xFFFFFFF);
    BitsliceDes::RoundKeys keys{};
    for (int round = 0; round < BitsliceDes::Rounds; ++round) {
        const int s = KeyShifts[round];
        c = ((c << s) | (c >> (28 - s))) & 0xFFFFFFF;
        d = ((d << s) | (d >> (28 - s))) & 0xFFFFFFF;
        const uint64_t cd = uint64_t(c) << 28 | d;
        for (int i = 0; i < BitsliceDes::RoundKeyBits; ++i)
            keys[size_t(round * BitsliceDes::RoundKeyBits + i)] = BitAt(cd, 56, KeyChoice2[i]) ? ~uint64_t(0) : 0;
    }
    return keys;
}

void RunPath(BitsliceDes::Path path, const uint8_t* in, uint8_t* out, size_t length, const uint64_t* keys)
{
#ifdef PW_DES_X86
    if (path == BitsliceDes::Path::Avx512)
        return RunAvx512(in, out, length, keys);
    if (path == BitsliceDes::Path::Avx2)
        return RunAvx2(in, out, length, keys);
    if (path == BitsliceDes::Path::Sse2)
        return RunSse2(in, out, length, keys);
#endif
    (void)path;
    RunPortable(in, out, length, keys);
}

// Bytes in one batch: paths are listed by width, from 64 blocks up.
size_t BatchBytes(BitsliceDes::Path path)
{
    return size_t(BlockBits * 8) << int(path);
}

// Whole batches on `path`; a last part shorter than a batch goes through the
// narrowest path that holds it in one batch, which costs less.
void Dispatch(BitsliceDes::Path path, const uint8_t* in, uint8_t* out, size_t length, const uint64_t* keys)
{
    const size_t whole = length / BatchBytes(path) * BatchBytes(path);
    RunPath(path, in, out, whole, keys);
    BitsliceDes::Path tailPath = path;
    while (tailPath != BitsliceDes::Path::Portable) {
        const auto narrower = BitsliceDes::Path(int(tailPath) - 1);
        if (BatchBytes(narrower) < length - whole || !BitsliceDes::Runs(narrower))
            break;
        tailPath = narrower;
    }
    RunPath(tailPath, in + whole, out + whole, length - whole, keys);
}

}  // namespace

bool BitsliceDes::Runs(Path path)
{
    switch (path) {
    case Path::Portable:
        return true;
#ifdef PW_DES_X86
    case Path::Sse2:
        return __builtin_cpu_supports("sse2");
    case Path::Avx2:
        return __builtin_cpu_supports("avx2");
    case Path::Avx512:
        return __builtin_cpu_supports("avx512f");
#endif
    default:
        return false;
    }
}

BitsliceDes::Path BitsliceDes::Fastest()
{
    static const Path fastest = Runs(Path::Avx512) ? Path::Avx512
                                : Runs(Path::Avx2) ? Path::Avx2
                                : Runs(Path::Sse2) ? Path::Sse2
                                                   : Path::Portable;
    return fastest;
}

BitsliceDes::BitsliceDes(const uint8_t* key, Path path)
    : m_encipherKeys(MakeRoundKeys(key)), m_path(Runs(path) ? path : Path::Portable)
{
    for (int round = 0; round < Rounds; ++round)
        std::memcpy(&m_decipherKeys[size_t(round * RoundKeyBits)],
                    &m_encipherKeys[size_t((Rounds - 1 - round) * RoundKeyBits)], RoundKeyBits * sizeof(uint64_t));
}

void BitsliceDes::Encipher(const uint8_t* in, uint8_t* out, size_t length) const
{
    Dispatch(m_path, in, out, length, m_encipherKeys.data());
}

void BitsliceDes::Decipher(const uint8_t* in, uint8_t* out, size_t length) const
{
    Dispatch(m_path, in, out, length, m_decipherKeys.data());
}

}  // namespace pw
