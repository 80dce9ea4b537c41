// The search form of text: letter case, accents, compatibility forms and
// ignorable characters taken out, so that "Résumé", "RESUME" and "ｒｅｓｕｍｅ"
// read alike. The book's text and the reader's query are folded the same way.
#pragma once

#include <string>
#include <string_view>

namespace pw {

// Appends the fold of the code point `c` as UTF-8: nothing, one code point
// or a few (the ligature "ﬁ" folds to "fi", "ß" to "ss"). Thread-safe.
void AppendFold(char32_t c, std::string& out);

// The fold of UTF-8 text, code point by code point; malformed bytes fold to
// U+FFFD. Thread-safe.
std::string FoldText(std::string_view utf8);

// True for the characters a word is made of: letters, digits, marks and the
// underscore; false for blanks, punctuation and symbols.
bool IsWordCharacter(char32_t c);

// True for the scripts written without blanks between words (Chinese,
// Japanese, Thai, Lao, Khmer, Myanmar): a word may start at any of their
// characters, so their text is matched as substrings.
bool IsUnspacedScript(char32_t c);

}  // namespace pw
