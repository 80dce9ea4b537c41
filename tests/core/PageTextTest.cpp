// A page's search text: title, headings and body.
#include "page/PageText.h"

#include <gtest/gtest.h>

using namespace pw;

// Headings keep their words in the body too, each heading one blank apart
// from the next, whatever holds them and however they are marked up inside.
TEST(PageText, GathersHeadingsInDocumentOrder)
{
    const PageText text = ExtractPageText(
        "<title>T</title><h1>Intro<i>duction</i><script>no()</script></h1><p>text</p>"
        "<div><h2>Part&nbsp;<b>two</b></h2></div><h3>Three</h3>after<h6></h6><h4>Four</h4>");
    EXPECT_EQ(text.Headings, "Introduction Part\u00a0two Three Four");
    EXPECT_EQ(text.Body, "Introduction text Part\u00a0two Three after Four");
    EXPECT_EQ(ExtractPageText("<p>no headings</p>").Headings, "");
}
