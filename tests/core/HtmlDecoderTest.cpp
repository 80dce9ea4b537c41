// Page decoding: byte-order marks, the first charset declaration, the cut at
// the first zero byte, and the strict UTF-7 and UTF-8 rules.
#include "Error.h"
#include "page/CharsetDecoder.h"
#include "page/HtmlDecoder.h"

#include <gtest/gtest.h>

using namespace pw;

namespace {

// Checks how the bytes of a page become text, and how charset names are matched to code pages. The
// large table goes through the choice of an encoding, and the tests after it cover the cases where
// a declaration must be ignored or the text refused. Page literals are made with this helper:
// without a size it stops at the first zero byte, so a page that holds one has to pass its full
// length.
QByteArray Bytes(const char* text, qsizetype size = -1)
{
    return size < 0 ? QByteArray(text) : QByteArray(text, size);
}

}  // namespace

TEST(DecodeHtmlStream, DecodesByMarkThenDeclarationThenSystemCodePage)
{
    struct Case {
        const char* what;
        QByteArray page;
        QString text;
    };
    // The table takes the system code page to be UTF-8: undeclared C3 A9 is "é", and a stray E9
    // becomes U+FFFD. Under a declared UTF-8 the same stray byte empties the whole text. In
    // "fffe41000000420043" the second unit is zero, so decoding ends after "A". The pair E9 46
    // exists in GBK but not in plain GB2312. In "+AGEA." four digits give 24 bits: 16 for "a" and
    // eight zero bits, which are dropped.
    const Case cases[] = {
        {"UTF-16 LE after FF FE", QByteArray::fromHex("fffe2d4e876507689898"), u"中文标题"_qs},
        {"UTF-16 BE after FE FF", QByteArray::fromHex("feff4e2d658768079898"), u"中文标题"_qs},
        {"UTF-16 ends at the first zero unit", QByteArray::fromHex("fffe41000000420043"), u"A"_qs},
        {"UTF-16 drops an odd last byte", QByteArray::fromHex("feff004100"), u"A"_qs},
        {"empty file", Bytes(""), u""_qs},
        {"one byte", Bytes("A"), u"A"_qs},
        {"no declaration: system code page", Bytes("caf\xC3\xA9"), u"café"_qs},
        {"gb2312 in a content attribute, read as GBK",
         Bytes("<meta content=\"text/html; charset=gb2312\"><title>\xD6\xD0\xCE\xC4\xE9\x46</title>"),
         u"<meta content=\"text/html; charset=gb2312\"><title>中文镕</title>"_qs},
        {"quoted value, the HTML5 form", Bytes("<meta charset=\"iso-8859-1\">caf\xE9"),
         u"<meta charset=\"iso-8859-1\">café"_qs},
        {"unquoted value ended by '>'", Bytes("<meta charset=iso-8859-1><link rel=\"x\">caf\xE9"),
         u"<meta charset=iso-8859-1><link rel=\"x\">café"_qs},
        {"declared UTF-16 in ASCII bytes is UTF-8", Bytes("<meta charset=\"utf-16\">caf\xC3\xA9"),
         u"<meta charset=\"utf-16\">café"_qs},
        {"CHARSET=UTF-8 in capitals", Bytes("<META CONTENT='text/html; CHARSET=UTF-8'>caf\xC3\xA9"),
         u"<META CONTENT='text/html; CHARSET=UTF-8'>café"_qs},
        {"blanks around '=' and a single quote", Bytes("charset = koi8-r '\xC1"), u"charset = koi8-r 'а"_qs},
        {"declared UTF-8, malformed", Bytes("charset=utf-8'<title>caf\xE9</title>"), u""_qs},
        {"declared UTF-8, surrogate encoded", Bytes("charset=utf-8'\xED\xA0\x80"), u""_qs},
        {"bytes after a zero byte are not decoded", Bytes("caf\xC3\xA9\0tail", 10), u"café"_qs},
        {"a declaration after a zero byte is not seen", Bytes("caf\xE9\0charset=iso-8859-1'", 24), u"caf\uFFFD"_qs},
        {"first declaration in the body", Bytes("<body>charset=iso-8859-1\"</body>caf\xE9"),
         u"<body>charset=iso-8859-1\"</body>café"_qs},
        {"unknown name: system code page", Bytes("charset=x-bogus'caf\xC3\xA9"), u"charset=x-bogus'café"_qs},
        {"UTF-7", Bytes("charset=utf-7'<title>+ZeVnLIqe- A+-B ~\\</title>"),
         u"charset=utf-7'<title>日本語 A+B ~\\</title>"_qs},
        {"UTF-7 run ended by a direct character, zero bits left over", Bytes("charset=utf-7'+AGEA."),
         u"charset=utf-7'a."_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeHtmlStream(c.page), c.text) << c.what;
    }
}

// The UTF-16 branch never looks for a declaration, so a UTF-7 declaration in
// UTF-16 text must not be applied.
TEST(DecodeHtmlStream, Utf16TextIsNotRedecodedByItsDeclaration)
{
    // If the declaration were applied after all, "+AGE-" would turn into "a" and the comparison
    // would fail.
    const QString page = u"charset=utf-7'+AGE-"_qs;
    QByteArray bytes = QByteArray::fromHex("fffe");
    // Low byte first, as the mark FF FE says. The high byte is written as zero, so this loop is
    // right only for characters below 256.
    for (QChar c : page)
        bytes += QByteArray(1, char(c.unicode())) + QByteArray(1, '\0');
    EXPECT_EQ(DecodeHtmlStream(bytes), page);
}

TEST(DecodeHtmlStream, RejectsInvalidUtf7)
{
    // Three digits carry 18 bits, two more than a character needs. "AGE" leaves 00 and is accepted
    // in the test above, while "AGF" leaves 01 and is refused.
    const char* bodies[] = {
        "caf\xE9",  // a byte above 127 in direct text
        "+ZeV\xE9-",  // ... and inside a shifted run
        "+!",  // '+' followed by neither base64 nor '-': yields nothing
        "+A-",  // six bits: yields nothing
        "+",  // a shifted run cut by the end of the text
        "+AGF-",  // 'a' with the two bits left over set
    };
    for (const char* body : bodies) {
        try {
            // The apostrophe ends the charset name, so the body is not read as part of it.
            DecodeHtmlStream(QByteArray("charset=utf-7'") + body);
            // Reached only when decoding returns normally; the loop then goes on with the next
            // body.
            ADD_FAILURE() << body;
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), u"Invalid UTF7"_qs) << body;
        }
    }
}

TEST(CharsetDecoder, MapsWebNamesToCodePages)
{
    struct Case {
        const char* name;
        int codePage;
        const char* charset;
    };
    // A name must match as a whole, though in any letter case: an option after a comma or a
    // no-break space at the end makes it unknown. Unknown and empty names give code page 0 and no
    // charset. The charset reported may differ from the name asked for, as gb2312 gives GBK.
    const Case cases[] = {
        {"utf-8", CodePageUtf8, "UTF-8"},
        {"UTF8", CodePageUtf8, "UTF-8"},
        {"utf-7", CodePageUtf7, "UTF-7"},
        {"gb2312", 936, "GBK"},
        {"windows-1252", 1252, "windows-1252"},
        {"koi8-r", 20866, "KOI8-R"},
        {"iso-8859-1", 819, "ISO-8859-1"},
        {"", 0, ""},
        {"x-bogus", 0, ""},
        {"utf-8,locale=ja", 0, ""},
        {"utf-8\xC2\xA0", 0, ""},
    };
    for (const Case& c : cases) {
        // Decoding the name as UTF-8 makes C2 A0 a single no-break space, not two odd characters.
        const TCharsetDecoder decoder(QString::fromUtf8(c.name));
        EXPECT_EQ(decoder.CodePage(), c.codePage) << c.name;
        EXPECT_EQ(decoder.Charset(), QString::fromLatin1(c.charset)) << c.name;
    }
}

TEST(CharsetDecoder, KeepsTheSelectionForUnknownOrEmptyNames)
{
    TCharsetDecoder decoder(u"koi8-r"_qs);
    decoder.SetCharset(u"x-bogus"_qs);
    decoder.SetCharset(QString());
    EXPECT_EQ(decoder.CodePage(), 20866);
    // The number alone could survive while the decoding changed, so a byte is decoded too: C1 is
    // the Cyrillic "а" in KOI8-R.
    EXPECT_EQ(decoder.ToUnicode("\xC1"), u"а"_qs);
    // A known name must still switch the decoder after the two that were ignored.
    decoder.SetCharset(u"utf-8"_qs);
    EXPECT_EQ(decoder.CodePage(), CodePageUtf8);
}
