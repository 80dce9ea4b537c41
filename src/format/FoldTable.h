// The search fold as data: runs of code points that one rule changes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::fold {

enum class FoldKind : std::uint8_t {
    Shift,  // to the code point `value` places on
    Drop,  // to nothing
    Expand,  // to the zero-ended code points at Expansions[value]
};

// Code points first, first + stride, ... (count of them) all fold by one rule.
// Sorted by first; the spans of two runs never overlap.
struct FoldRun {
    char32_t first;
    std::uint16_t count;
    std::uint8_t stride;
    FoldKind kind;
    std::int32_t value;
};

extern const FoldRun Runs[];
extern const std::size_t RunCount;
extern const char32_t Expansions[];

}  // namespace pw::fold
