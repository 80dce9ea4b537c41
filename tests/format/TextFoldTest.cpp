// The search fold read from its table: runs with a stride, drops and
// expansions, and the characters left alone.
#include "format/TextFold.h"

#include <gtest/gtest.h>

namespace pw {
namespace {

// Runs FoldText over short samples, one for each kind of rule, and compares the whole result, so a
// character that is wrongly dropped, kept or widened shows up.
TEST(TextFold, FoldsCaseAccentsCompatibilityFormsAndIgnorables)
{
    // The folded text may be longer or shorter than the input: "ß" becomes "ss" and a soft hyphen
    // vanishes. An invalid byte becomes U+FFFD instead of ending the text. That sample's literals
    // are split because a "b" straight after \xff would be read as another hex digit.
    const struct {
        const char* what;
        const char* text;
        const char* folded;
    } cases[] = {
        {"ASCII capitals", "Hello, World_1", "hello, world_1"},
        {"accented Latin", "\u00c9L\u00c8VE \u0160\u010c\u0108\u0100", "eleve scca"},
        {"a run with stride 2 (Latin Extended-A)", "\u0102\u0103\u0104", "aaa"},
        {"expansions", "Stra\u00dfe \ufb01le", "strasse file"},
        {"a soft hyphen and a joiner drop", "in\u00adter\u200dnal", "internal"},
        {"a combining accent drops", "e\u0301te\u0301", "ete"},
        {"full-width Latin", "\uff30\uff59\uff54\uff48\uff4f\uff4e", "python"},
        {"Greek and Cyrillic case", "\u0391\u0398\u0397\u039d\u0391 \u041c\u041e\u0421\u041a\u0412\u0410",
         "\u03b1\u03b8\u03b7\u03bd\u03b1 \u043c\u043e\u0441\u043a\u0432\u0430"},
        {"the Kelvin sign", "\u212a", "k"},
        {"Hangul syllables stay whole", "\ud55c\uad6d\uc5b4", "\ud55c\uad6d\uc5b4"},
        {"Chinese stays", "\u6570\u636e\u5e93", "\u6570\u636e\u5e93"},
        {"half-width katakana widen", "\uff76\uff80\uff76\uff85", "\u30ab\u30bf\u30ab\u30ca"},
        {"malformed bytes",
         "a\xff"
         "b",
         "a\ufffd"
         "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldText(c.text), c.folded) << c.what;
}

}  // namespace
}  // namespace pw
