// Page titles, read from the decoded page as an HTML5 parser reads them.
#include "Error.h"
#include "page/HtmlTitle.h"

#include <gtest/gtest.h>

using namespace pw;

// Hands whole pages as raw bytes to ReadHtmlTitle, so decoding and parsing are tested together.
// The table covers encodings, white space, places where a title may stand and pages that break off
// early. The two tests after it cover the decoding error that is passed on and the limits on how
// much of a page is parsed.
TEST(ReadHtmlTitle, AnswersTheDocumentTitle)
{
    struct Case {
        const char* what;
        QByteArray page;
        QString title;
    };
    // The first title in the finished tree counts, not the first in the source. In the table row,
    // B stands directly in the table, so the parser moves it in front of the table and thus ahead
    // of A in its cell. Collapsing leaves the no-break space alone.
    const Case cases[] = {
        {"references decoded, white space collapsed", "<title>\n  Tom &amp; Jerry&nbsp;&lt;3 &#x4E2D;\t </title>",
         u"Tom & Jerry\u00A0<3 中"_qs},
        {"UTF-16 LE with a Chinese title", QByteArray::fromHex("fffe3c007400690074006c0065003e002d4e876507689898"),
         u"中文标题"_qs},
        {"UTF-16 BE with a Chinese title", QByteArray::fromHex("feff003c007400690074006c0065003e4e2d658768079898"),
         u"中文标题"_qs},
        {"gb2312 declared", "<meta content=\"text/html; charset=gb2312\"><title>\xD6\xD0\xCE\xC4</title>", u"中文"_qs},
        {"malformed UTF-8 declared", "<meta charset=utf-8'><title>caf\xE9</title>", u""_qs},
        {"no title", "<p>text</p>", u""_qs},
        {"empty file", "", u""_qs},
        {"the first of two", "<title>A</title><title>B</title>", u"A"_qs},
        {"end tag inside a script first", "<script>s='<title>x</title>'</script><title>Real</title>", u"Real"_qs},
        {"title in the body", "<body><p>x</p><title>Late</title>", u"Late"_qs},
        {"a later title moved before the table", "<table><tr><td><title>A</title></td></tr><title>B</title></table>",
         u"B"_qs},
        {"svg and template titles do not count",
         "<body><svg><title>s</title></svg><template><title>t</title></template><title>h</title>", u"h"_qs},
        {"title left open", "<title>Open  end", u"Open end"_qs},
        {"tags in any letter case", "<HEAD><TiTlE>Mixed</tITLE></HEAD><title>B</title>", u"Mixed"_qs},
        {"a tag name cut short at the end", "<p>x</p><titl", u""_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadHtmlTitle(c.page), c.title) << c.what;
}

TEST(ReadHtmlTitle, FailsOnInvalidUtf7)
{
    // "+A-" holds six bits, too few for a character. This error reaches the caller, whereas
    // malformed UTF-8 just gives an empty title.
    EXPECT_THROW(ReadHtmlTitle("charset=utf-7'<title>+A-</title>"), Error);
}

// Deep nesting makes the parser's work grow with the square of the page;
// only the first TitleParseMaxTags tags are parsed, so such pages end fast.
TEST(ReadHtmlTitle, LooksOnlyWithinTheTagLimit)
{
    // With the title's start tag this makes exactly TitleParseMaxTags tags, so the title is the
    // last one still read, even though its end tag lies beyond the limit.
    const QByteArray deep = QByteArray("<b>").repeated(TitleParseMaxTags - 1);
    EXPECT_EQ(ReadHtmlTitle(deep + "<title>In</title>"), u"In"_qs);
    EXPECT_EQ(ReadHtmlTitle(QByteArray("<b>").repeated(200000) + "<title>Out</title>"), u""_qs);
    // The title is never closed and runs past the byte limit. Of the bytes parsed, "<title>" takes
    // 7 and the rest is the title.
    EXPECT_EQ(ReadHtmlTitle(QByteArray("<title>") + QByteArray(2 * TitleParseMaxBytes, 'x')).size(),
              TitleParseMaxBytes - 7);
}
