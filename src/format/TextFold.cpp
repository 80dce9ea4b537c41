// The fold from its generated table, and the character classes of a word.
#include "format/TextFold.h"

#include "format/FoldTable.h"
#include "format/Utf8.h"

#include <algorithm>

namespace pw {

namespace {

// Folds text one code point at a time and classifies code points by binary search in sorted tables
// of inclusive ranges. FoldText decodes with NextCodePoint and hands each result to AppendFold,
// which settles ASCII by itself and looks up the rest through RunOf in the generated runs.
// IsWordCharacter and IsUnspacedScript answer from their own tables through InRanges. The searches
// are right only while the tables stay sorted by `first` and their ranges do not overlap.
struct Range {
    char32_t first, last;
};

bool InRanges(char32_t c, const Range* begin, const Range* end)
{
    // upper_bound finds the first range that starts past `c`, so only the one before it can hold
    // `c`. For 0x00B5 it finds {0x00B6, 0x00B9}; the range before ends at 0x00B4, so the answer is
    // false.
    const Range* range = std::upper_bound(begin, end, c,
                                          [](char32_t value, const Range& r) { return value < r.first; });
    return range != begin && c <= (range - 1)->last;
}

// Blanks, punctuation and symbols past ASCII, as the Unicode blocks group
// them; sorted. Folding has already turned full-width and other
// compatibility forms of ASCII punctuation into ASCII.
constexpr Range NonWordRanges[] = {
    {0x0080, 0x00A9}, {0x00AB, 0x00B4}, {0x00B6, 0x00B9}, {0x00BB, 0x00BF}, {0x00D7, 0x00D7},   {0x00F7, 0x00F7},
    {0x037E, 0x037E}, {0x0387, 0x0387}, {0x055A, 0x055F}, {0x0589, 0x058A}, {0x05BE, 0x05BE},   {0x05C0, 0x05C0},
    {0x05C3, 0x05C3}, {0x05F3, 0x05F4}, {0x060C, 0x060D}, {0x061B, 0x061F}, {0x066A, 0x066D},   {0x06D4, 0x06D4},
    {0x0964, 0x0965}, {0x0E4F, 0x0E4F}, {0x0E5A, 0x0E5B}, {0x10FB, 0x10FB}, {0x1360, 0x1368},   {0x166D, 0x166E},
    {0x1680, 0x1680}, {0x17D4, 0x17DA}, {0x1800, 0x180A}, {0x2000, 0x206F}, {0x20A0, 0x20CF},   {0x2100, 0x214F},
    {0x2190, 0x2BFF}, {0x2E00, 0x2E7F}, {0x3000, 0x3004}, {0x3008, 0x3020}, {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x30A0, 0x30A0}, {0x30FB, 0x30FB}, {0xFD3E, 0xFD3F}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE6F},   {0xFF01, 0xFF0F},
    {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}, {0xFFF9, 0xFFFD}, {0x1F000, 0x1FAFF},
};

// Sorted for InRanges. IsUnspacedScript repeats the lowest start, 0x0E00, as a shortcut, so an
// earlier range added here needs that test lowered too.
constexpr Range UnspacedRanges[] = {
    {0x0E00, 0x0EFF}, {0x1000, 0x109F}, {0x1780, 0x17FF},   {0x2E80, 0x2FDF},   {0x3005, 0x3007},
    {0x3021, 0x3029}, {0x3031, 0x3035}, {0x3038, 0x303C},   {0x3040, 0x30FF},   {0x3100, 0x312F},
    {0x31A0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},   {0xA9E0, 0xA9FF},   {0xAA60, 0xAA7F},
    {0xF900, 0xFAFF}, {0xFF66, 0xFF9F}, {0x1B000, 0x1B16F}, {0x20000, 0x3FFFF},
};

const fold::FoldRun* RunOf(char32_t c)
{
    const fold::FoldRun* end = fold::Runs + fold::RunCount;
    const fold::FoldRun* run = std::upper_bound(fold::Runs, end, c,
                                                [](char32_t value, const fold::FoldRun& r) { return value < r.first; });
    if (run == fold::Runs)
        return nullptr;
    --run;
    const char32_t step = c - run->first;
    // A run covers `count` code points, `stride` apart. With first 0x100, stride 2 and count 3 it
    // holds 0x100, 0x102 and 0x104: 0x101 fails the remainder, 0x106 the count.
    return step % run->stride == 0 && step / run->stride < run->count ? run : nullptr;
}

}  // namespace

void AppendFold(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    const fold::FoldRun* run = RunOf(c);
    if (!run) {
        AppendUtf8(c, out);
        return;
    }
    switch (run->kind) {
    case fold::FoldKind::Shift:
        AppendUtf8(char32_t(std::int32_t(c) + run->value), out);
        break;
    case fold::FoldKind::Drop:
        break;
    case fold::FoldKind::Expand:
        // Here `value` is an index into Expansions, not a distance; the zero that ends each list
        // can therefore not be one of its parts.
        for (const char32_t* part = fold::Expansions + run->value; *part != 0; ++part)
            AppendUtf8(*part, out);
        break;
    }
}

std::string FoldText(std::string_view utf8)
{
    std::string folded;
    folded.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();)
        AppendFold(NextCodePoint(utf8, at), folded);
    return folded;
}

bool IsWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // Whatever the table leaves out counts as part of a word. U+FFFD is in the table, so a
    // malformed byte is no word character.
    return !InRanges(c, std::begin(NonWordRanges), std::end(NonWordRanges));
}

bool IsUnspacedScript(char32_t c)
{
    return c >= 0x0E00 && InRanges(c, std::begin(UnspacedRanges), std::end(UnspacedRanges));
}

}  // namespace pw
