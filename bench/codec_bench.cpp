// Compares zlib with libdeflate in the zlib format, and nettle's DES with
// the bitsliced one on each of its paths, on the kind of files a book is
// made of: HTML-like text pages (generated, or read from a folder) and
// incompressible pictures.
// Prints MB/s (1 MB = 10^6 plain bytes) for compression at the book's levels
// and for decompression, the ratio libdeflate/zlib, and the compressed sizes;
// then the ciphers' MB/s on one core by payload size, and their ratio to
// nettle. Every stream is also decoded by the other library and compared.
#include "format/BitsliceDes.h"

#include <libdeflate.h>
#include <nettle/des.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int Levels[] = {0, 1, 6, 9};
constexpr int Runs = 3;
constexpr size_t PageSize = 24 * 1024;  // a typical text page
constexpr size_t PictureSize = 160 * 1024;  // a typical JPEG picture

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "codec_bench: %s\n", what.c_str());
    std::exit(1);
}

// A vocabulary of made-up words, a few frequent and many rare, as in prose.
std::vector<std::string> MakeVocabulary(std::mt19937_64& random)
{
    static const char* const syllables[] = {"al", "be", "con", "de", "en", "for", "ga",   "hi",  "in", "ju",
                                            "ka", "le", "mo",  "ni", "or", "pa",  "qu",   "re",  "st", "ti",
                                            "un", "ve", "wi",  "xe", "yo", "ze",  "tion", "ing", "er", "ly"};
    std::vector<std::string> words;
    for (int i = 0; i < 4000; ++i) {
        std::string word;
        for (uint64_t n = 1 + random() % 4; n > 0; --n)
            word += syllables[random() % std::size(syllables)];
        words.push_back(word);
    }
    return words;
}

// Text pages: words, tags and attributes, which compress about as well as
// real pages (4-6x).
Bytes MakePage(std::mt19937_64& random)
{
    static const std::vector<std::string> words = MakeVocabulary(random);
    static const char* const tags[] = {"<p>",
                                       "</p>\n",
                                       "<div class=\"section\">\n",
                                       "</div>\n",
                                       "<a href=\"page",
                                       "<span style=\"color:#",
                                       "</span>",
                                       "<li>",
                                       "</li>\n",
                                       "<h2>",
                                       "</h2>\n",
                                       "<br>\n",
                                       ". ",
                                       ", ",
                                       "<td>",
                                       "</td>",
                                       "<tr>\n"};
    std::uniform_real_distribution<double> uniform;
    std::string page = "<html><head><meta charset=\"utf-8\"><title>Chapter</title></head><body>\n";
    while (page.size() < PageSize) {
        const uint64_t r = random();
        if (r % 5 == 0)
            page += tags[(r >> 8) % std::size(tags)];
        else if (r % 29 == 0)
            page += std::to_string((r >> 16) % 100000) + ".html\">";
        else  // Zipf-like: low indexes are drawn far more often
            page += words[size_t(double(words.size()) * std::pow(uniform(random), 3))] + ' ';
    }
    page.resize(PageSize);
    return Bytes(page.begin(), page.end());
}

Bytes MakePicture(std::mt19937_64& random)
{
    Bytes picture(PictureSize);
    for (size_t i = 0; i < picture.size(); i += 8) {
        const uint64_t r = random();
        for (size_t k = 0; k < 8 && i + k < picture.size(); ++k)
            picture[i + k] = uint8_t(r >> (8 * k));
    }
    return picture;
}

struct Corpus {
    const char* name;
    std::vector<Bytes> files;
    size_t bytes = 0;
};

// The files below `folder` in path order, until `total` bytes are reached.
Corpus ReadCorpus(const char* folder, size_t total)
{
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    Corpus corpus{"text", {}};
    for (const auto& path : paths) {
        if (corpus.bytes >= total)
            break;
        std::ifstream in(path, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (file.empty())
            continue;
        corpus.bytes += file.size();
        corpus.files.push_back(std::move(file));
    }
    if (corpus.files.empty())
        Fail(std::string("no files below ") + folder);
    return corpus;
}

// Files of one kind, `total` bytes or a little more.
Corpus MakeCorpus(const char* name, Bytes (*make)(std::mt19937_64&), size_t total)
{
    std::mt19937_64 random(20240611);
    Corpus corpus{name, {}};
    while (corpus.bytes < total) {
        corpus.files.push_back(make(random));
        corpus.bytes += corpus.files.back().size();
    }
    return corpus;
}

Bytes ZlibCompress(const Bytes& plain, int level)
{
    uLongf length = compressBound(uLong(plain.size()));
    Bytes packed(length);
    if (compress2(packed.data(), &length, plain.data(), uLong(plain.size()), level) != Z_OK)
        Fail("zlib compression failed");
    packed.resize(length);
    return packed;
}

Bytes DeflateCompress(libdeflate_compressor* compressor, const Bytes& plain)
{
    Bytes packed(libdeflate_zlib_compress_bound(compressor, plain.size()));
    const size_t length = libdeflate_zlib_compress(compressor, plain.data(), plain.size(), packed.data(),
                                                   packed.size());
    if (length == 0)
        Fail("libdeflate compression failed");
    packed.resize(length);
    return packed;
}

// Both decoders are given the exact plain size, as the trailer of a book's
// compressed image announces it.
void ZlibDecompress(const Bytes& packed, Bytes& plain)
{
    uLongf length = uLongf(plain.size());
    if (uncompress(plain.data(), &length, packed.data(), uLong(packed.size())) != Z_OK || length != plain.size())
        Fail("zlib decompression failed");
}

void DeflateDecompress(libdeflate_decompressor* decompressor, const Bytes& packed, Bytes& plain)
{
    if (libdeflate_zlib_decompress(decompressor, packed.data(), packed.size(), plain.data(), plain.size(), nullptr)
        != LIBDEFLATE_SUCCESS)
        Fail("libdeflate decompression failed");
}

// The best of a few runs: the machine may be busy with other work.
template <typename Work>
double Seconds(Work&& work)
{
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

double MBps(size_t bytes, double seconds)
{
    return double(bytes) / 1e6 / seconds;
}

// Seconds spent and bytes made for one kind of data at one level.
struct Row {
    const char* kind;
    int level;
    size_t plainBytes;
    double zlibPack, deflatePack, zlibUnpack, deflateUnpack;
    size_t zlibSize, deflateSize;
};

// The mix of two kinds is what a book of both costs: their times add up.
Row Mix(const Row& a, const Row& b)
{
    return {"mixed",
            a.level,
            a.plainBytes + b.plainBytes,
            a.zlibPack + b.zlibPack,
            a.deflatePack + b.deflatePack,
            a.zlibUnpack + b.zlibUnpack,
            a.deflateUnpack + b.deflateUnpack,
            a.zlibSize + b.zlibSize,
            a.deflateSize + b.deflateSize};
}

Row Measure(const Corpus& corpus, int level, libdeflate_decompressor* decompressor)
{
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    if (!compressor)
        Fail("libdeflate does not support level " + std::to_string(level));

    Row row{corpus.name, level, corpus.bytes, 0, 0, 0, 0, 0, 0};
    const size_t count = corpus.files.size();
    std::vector<Bytes> byZlib(count), byDeflate(count);
    row.zlibPack = Seconds([&] {
        for (size_t i = 0; i < count; ++i)
            byZlib[i] = ZlibCompress(corpus.files[i], level);
    });
    row.deflatePack = Seconds([&] {
        for (size_t i = 0; i < count; ++i)
            byDeflate[i] = DeflateCompress(compressor.get(), corpus.files[i]);
    });
    for (size_t i = 0; i < count; ++i) {
        row.zlibSize += byZlib[i].size();
        row.deflateSize += byDeflate[i].size();
        if (byZlib[i][0] != byDeflate[i][0] || byZlib[i][1] != byDeflate[i][1])
            Fail("zlib headers differ at level " + std::to_string(level));
    }

    // Each decoder decodes the streams of both encoders: the round trip
    // through the other library is checked, and neither gets only its own.
    std::vector<Bytes> plain;
    for (const Bytes& file : corpus.files)
        plain.emplace_back(file.size());
    auto check = [&] {
        for (size_t i = 0; i < count; ++i)
            if (plain[i] != corpus.files[i])
                Fail("round trip changed the data");
    };
    for (const auto* streams : {&byZlib, &byDeflate}) {
        row.zlibUnpack += Seconds([&] {
            for (size_t i = 0; i < streams->size(); ++i)
                ZlibDecompress((*streams)[i], plain[i]);
        });
        check();
        row.deflateUnpack += Seconds([&] {
            for (size_t i = 0; i < streams->size(); ++i)
                DeflateDecompress(decompressor, (*streams)[i], plain[i]);
        });
        check();
    }
    return row;
}

void PrintHeading(const Corpus& text, const Corpus& pictures)
{
    std::printf(
        "zlib %s, libdeflate %s; MB/s of plain data (1 MB = 10^6 bytes),\n"
        "ratio = libdeflate / zlib; unpack = both libraries' streams decoded\n",
        zlibVersion(), LIBDEFLATE_VERSION_STRING);
    for (const Corpus* corpus : {&text, &pictures})
        std::printf("  %-8s %4zu files, %5.1f MB\n", corpus->name, corpus->files.size(), double(corpus->bytes) / 1e6);
    std::printf("\n%-8s %3s | %7s %7s %5s | %7s %7s %5s | %11s %11s\n", "data", "lvl", "pack zl", "ld", "ratio",
                "unpack zl", "ld", "ratio", "bytes zlib", "libdeflate");
}

void Print(const Row& r)
{
    const double zlibPack = MBps(r.plainBytes, r.zlibPack);
    const double deflatePack = MBps(r.plainBytes, r.deflatePack);
    const double zlibUnpack = MBps(2 * r.plainBytes, r.zlibUnpack);
    const double deflateUnpack = MBps(2 * r.plainBytes, r.deflateUnpack);
    std::printf("%-8s %3d | %7.0f %7.0f %5.2f | %9.0f %7.0f %5.2f | %11zu %11zu\n", r.kind, r.level, zlibPack,
                deflatePack, deflatePack / zlibPack, zlibUnpack, deflateUnpack, deflateUnpack / zlibUnpack, r.zlibSize,
                r.deflateSize);
}

// --- Ciphers ---

using DesPath = pw::BitsliceDes::Path;
constexpr DesPath DesPaths[] = {DesPath::Portable, DesPath::Sse2, DesPath::Avx2, DesPath::Avx512};
constexpr const char* DesPathNames[] = {"bitslice 64", "SSE2 128", "AVX2 256", "AVX-512 512"};
constexpr uint8_t BenchKey[8] = {0x70, 0x69, 0x6e, 0x65, 0x62, 0x6f, 0x78, 0x21};

// Enciphers and deciphers every payload as the stream codec does, with the
// key set up for each. Answers seconds for both directions.
double NettleSeconds(const std::vector<Bytes>& payloads, std::vector<Bytes>& out)
{
    return Seconds([&] {
        for (size_t i = 0; i < payloads.size(); ++i) {
            des_ctx ctx;
            des_set_key(&ctx, BenchKey);
            des_encrypt(&ctx, payloads[i].size(), out[i].data(), payloads[i].data());
            des_decrypt(&ctx, payloads[i].size(), out[i].data(), out[i].data());
        }
    });
}

double BitsliceSeconds(DesPath path, const std::vector<Bytes>& payloads, std::vector<Bytes>& out)
{
    return Seconds([&] {
        for (size_t i = 0; i < payloads.size(); ++i) {
            const pw::BitsliceDes des(BenchKey, path);
            des.Encipher(payloads[i].data(), out[i].data(), payloads[i].size());
            des.Decipher(out[i].data(), out[i].data(), payloads[i].size());
        }
    });
}

// Payloads of `size` bytes (a multiple of 8), about `total` bytes in all.
std::vector<Bytes> Payloads(size_t size, size_t total)
{
    std::mt19937_64 random(size);
    std::vector<Bytes> payloads(std::max<size_t>(1, total / size), Bytes(size));
    for (Bytes& payload : payloads)
        for (uint8_t& b : payload)
            b = uint8_t(random());
    return payloads;
}

// One row per payload size: MB/s of nettle and of each path this processor
// runs (both directions counted), each path's ratio to nettle.
void CompareCiphers(size_t total)
{
    std::printf("\nDES-ECB on one core, MB/s of payload (enciphered and deciphered), x = / nettle\n");
    std::printf("%10s | %8s", "payload", "nettle");
    for (size_t p = 0; p < std::size(DesPaths); ++p)
        if (pw::BitsliceDes::Runs(DesPaths[p]))
            std::printf(" | %11s %5s", DesPathNames[p], "x");
    std::printf("\n");
    for (size_t size : {size_t(64), size_t(512), size_t(2048), size_t(16384), size_t(163840), size_t(4 << 20)}) {
        const std::vector<Bytes> payloads = Payloads(size, total);
        std::vector<Bytes> reference(payloads.size(), Bytes(size)), out = reference;
        const double bytes = 2.0 * double(size * payloads.size());
        const double nettle = bytes / 1e6 / NettleSeconds(payloads, reference);
        std::printf("%10zu | %8.0f", size, nettle);
        for (DesPath path : DesPaths) {
            if (!pw::BitsliceDes::Runs(path))
                continue;
            const double rate = bytes / 1e6 / BitsliceSeconds(path, payloads, out);
            if (out != payloads)
                Fail("the bitsliced DES did not round-trip");
            std::printf(" | %11.0f %5.2f", rate, rate / nettle);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool ciphersOnly = argc > 1 && std::string(argv[1]) == "des";
    if (ciphersOnly) {
        --argc;
        ++argv;
    }
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    if (megabytes == 0)
        Fail("usage: codec_bench [des] [total MB, default 64] [folder of real pages to use as text]");
    if (ciphersOnly) {
        CompareCiphers(megabytes * 1000 * 1000 / 4);
        return 0;
    }
    const size_t half = megabytes * 1000 * 1000 / 2;
    const Corpus text = argc > 2 ? ReadCorpus(argv[2], half) : MakeCorpus("text", MakePage, half);
    const Corpus pictures = MakeCorpus("pictures", MakePicture, half);
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!decompressor)
        Fail("out of memory");

    PrintHeading(text, pictures);
    std::vector<Row> textRows, pictureRows;
    for (int level : Levels) {
        textRows.push_back(Measure(text, level, decompressor.get()));
        pictureRows.push_back(Measure(pictures, level, decompressor.get()));
    }
    for (const auto* rows : {&textRows, &pictureRows}) {
        for (const Row& row : *rows)
            Print(row);
    }
    for (size_t i = 0; i < textRows.size(); ++i)
        Print(Mix(textRows[i], pictureRows[i]));
    CompareCiphers(megabytes * 1000 * 1000 / 4);
    return 0;
}
