// Published DES known answers: FIPS 81's example, textbook pairs and NIST's
// variable plaintext and key tests. They pin the cipher's tables and the
// byte order of blocks and keys.
#pragma once

struct DesKnownAnswer {
    const char* key;  // hex, 8 bytes
    const char* plain;
    const char* cipher;
};

inline constexpr DesKnownAnswer DesKnownAnswers[] = {
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"0101010101010101", "0000000000000000", "8ca64de9c1b123a7"},
    {"ffffffffffffffff", "ffffffffffffffff", "7359b2163e4edc58"},
};
