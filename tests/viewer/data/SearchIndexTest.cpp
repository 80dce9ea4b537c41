// Page text extraction and the full-text search.
#include "TestBook.h"
#include "text/PageText.h"
#include "viewer/ViewerBook.h"
#include "viewer/SearchIndex.h"

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::viewer;

TEST(PageText, DropsTagsScriptsAndStylesDecodesReferencesAndKeepsWordsApart)
{
    const PageText text = ExtractPageText(
        QString("<html><head><title> A &amp; B </title><style>p{color:red}</style><script>var hidden = 1;</script></head>"
        "<body><p>one<b>two</b></p><p>three&nbsp;&lt;four&gt;</p><ul><li>five</li><li>six</li></ul>"
        "<template>tpl</template>seven<br>eight</body></html>"));
    EXPECT_EQ(text.Title, "A & B");
    EXPECT_EQ(text.Body, QString("onetwo three\u00a0<four> five six seven eight"));
}

TEST(PageText, ReadsLongPagesWhole)
{
    QString page = "<title>Long</title>";
    for (int i = 0; i < 10000; ++i)
        page += QStringLiteral("<p>w%1</p>").arg(i);
    const PageText text = ExtractPageText(page);
    EXPECT_EQ(text.Title, "Long");
    EXPECT_TRUE(text.Body.startsWith("w0 w1 w2 "));
    EXPECT_TRUE(text.Body.endsWith(" w9998 w9999"));
    EXPECT_EQ(text.Body.count(u' '), 9999);
}

// Deep nesting costs the parser the square of its depth; these finish in
// well under a second each.
TEST(PageText, SurvivesHostileMarkup)
{
    EXPECT_EQ(ExtractPageText(QString(100000, u'<') + "div>" + QString(100000, u'>')).Title, "");
    QString deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<div>";
    EXPECT_EQ(ExtractPageText(deep + "x").Body, "x");
    EXPECT_EQ(ExtractPageText(QString()).Body, "");
}

namespace {

SearchIndex IndexOf(std::initializer_list<std::pair<const char*, QByteArray>> pages)
{
    SearchIndex index;
    for (const auto& [name, bytes] : pages)
        index.AddPage(QString::fromUtf8(name), bytes);
    return index;
}

QStringList EntriesOf(const QList<SearchHit>& hits)
{
    QStringList entries;
    for (const SearchHit& hit : hits)
        entries << hit.Entry;
    return entries;
}

}  // namespace

TEST(SearchIndex, FindsSubstringsWithoutRegardToCaseTitleMatchesFirst)
{
    const SearchIndex index = IndexOf({
        {"a.html", "<title>Apples</title><p>Pears and TOMATOES.</p>"},
        {"b.html", "<title>Tomato soup</title><p>Cook it.</p>"},
        {"c.html", "<title>Other</title><p>Nothing here.</p>"},
        {"d.txt", "plain tomato text"},
        {"e.png", "tomato in a picture"},
    });
    EXPECT_EQ(index.PageCount(), 4);
    const QList<SearchHit> hits = index.Find("  toMATo ");
    EXPECT_EQ(EntriesOf(hits), QStringList({"b.html", "a.html", "d.txt"}));
    EXPECT_TRUE(hits[0].InTitle);
    EXPECT_EQ(hits[0].Title, "Tomato soup");
    EXPECT_EQ(hits[1].Snippet, "Pears and TOMATOES.");
    EXPECT_EQ(hits[2].Title, "d.txt");
    EXPECT_TRUE(index.Find("").isEmpty());
    EXPECT_TRUE(index.Find("<p>").isEmpty());  // markup is not text
    EXPECT_EQ(index.Find("o", 2).size(), 2);
}

TEST(SearchIndex, FindsCjkAndDecodesByDeclaredCharset)
{
    const QString bomPage = QStringLiteral("<p>番茄</p>");
    const SearchIndex index = IndexOf({
        {"zh.html", QByteArray("<title>园艺</title><p>黄瓜要在早上浇水</p>")},
        {"bom.html", QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(bomPage.utf16()), bomPage.size() * 2)},
    });
    EXPECT_EQ(EntriesOf(index.Find("早上")), QStringList({"zh.html"}));
    EXPECT_EQ(EntriesOf(index.Find("番茄")), QStringList({"bom.html"}));
    const SearchIndex gbk = IndexOf({{"gbk.html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                                                  "<p>\xbb\xc6\xb9\xcf</p>"}});  // 黄瓜 in GBK
    EXPECT_EQ(EntriesOf(gbk.Find("黄瓜")), QStringList({"gbk.html"}));
}

TEST(SearchIndex, SnippetsAreCutAroundTheHit)
{
    const QByteArray page = "<p>" + QByteArray(300, 'x') + " needle " + QByteArray(300, 'y') + "</p>";
    const QList<SearchHit> hits = IndexOf({{"long.html", page}}).Find("NEEDLE");
    ASSERT_EQ(hits.size(), 1);
    EXPECT_TRUE(hits[0].Snippet.startsWith(u'\u2026'));
    EXPECT_TRUE(hits[0].Snippet.endsWith(u'\u2026'));
    EXPECT_TRUE(hits[0].Snippet.contains("needle"));
    EXPECT_LT(hits[0].Snippet.size(), 160);
}

TEST(SearchIndex, BuildsFromTheMarkedPagesOfABookAndStops)
{
    const test::TestBook book;
    const ViewerBook viewer(book.Path(), "pinebox");
    int calls = 0;
    const std::optional<SearchIndex> index =
        SearchIndex::Build(book.Path(), "pinebox", viewer.SearchedEntries(), [&](int, int) { return ++calls > 0; });
    ASSERT_TRUE(index);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(EntriesOf(index->Find("cucumbers")), QStringList({"chapter\\second.html"}));
    EXPECT_EQ(EntriesOf(index->Find("黄瓜")), QStringList({"chapter\\second.html"}));
    EXPECT_EQ(EntriesOf(index->Find("plants & herbs")), QStringList({"index.html"}));
    EXPECT_TRUE(index->Find("zucchini").isEmpty());  // notes.html carries no search mark
    EXPECT_FALSE(SearchIndex::Build(book.Path(), "pinebox", viewer.SearchedEntries(), [](int, int) { return false; }));
}
