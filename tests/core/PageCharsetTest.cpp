// Pages in the East Asian charsets, declared by <meta charset> or not at
// all: their titles, their search text and the charset the viewer tells the
// web view must all come out right.
#include "QtPrinters.h"
#include "page/HtmlDecoder.h"
#include "page/HtmlTitle.h"
#include "page/SearchText.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

using namespace pw;

namespace {

// The reference encoder: ICU's converter for `charset`.
QByteArray Encoded(const QString& text, const char* charset)
{
    UErrorCode status = U_ZERO_ERROR;
    QByteArray bytes(text.size() * 4 + 16, '\0');
    const int32_t length = ucnv_convert(charset, "UTF16_PlatformEndian", bytes.data(), int32_t(bytes.size()),
                                        reinterpret_cast<const char*>(text.utf16()), int32_t(text.size() * 2), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << charset;
    bytes.resize(length);
    return bytes;
}

QByteArray Page(const QString& title, const QString& body, const char* charset, const char* declared)
{
    const QString meta = declared ? QStringLiteral("<meta charset=\"%1\">").arg(QLatin1String(declared)) : QString();
    return Encoded(QStringLiteral("<!DOCTYPE html><html><head>%1<title>%2</title></head><body><p>%3</p></body></html>")
                       .arg(meta, title, body),
                   charset);
}

const QString Chinese = u"数据库管理系统的全文检索功能说明。本章介绍如何建立索引，以及如何在书中查找文字。"_qs;
const QString Traditional = u"資料庫管理系統的全文檢索功能說明。本章介紹如何建立索引，以及如何在書中查找文字。"_qs;
const QString Japanese =
    u"データベース管理システムの全文検索機能について説明します。この章では索引の作り方と、本の中で文字を探す方法を紹介します。"_qs;

}  // namespace

TEST(PageCharset, EastAsianPagesWithMetaCharsetOrNoneReadRight)
{
    const struct {
        const char* encoding;  // what the bytes are in
        const char* declared;  // the <meta charset> value; null for none
        QString title, body;
        QByteArray webName;  // what the web view is told
    } cases[] = {
        {"GBK", "gbk", u"全文检索"_qs, Chinese, "GBK"},
        {"GBK", nullptr, u"全文检索"_qs, Chinese, "GB18030"},
        {"GB18030", "gb18030", u"全文检索𠀀"_qs, Chinese, "GB18030"},
        {"GB18030", nullptr, u"全文检索𠀀"_qs, Chinese, "GB18030"},
        {"Big5", "big5", u"全文檢索"_qs, Traditional, "Big5"},
        {"Big5", nullptr, u"全文檢索"_qs, Traditional, "Big5"},
        {"Shift_JIS", "shift_jis", u"全文検索"_qs, Japanese, "Shift_JIS"},
        {"Shift_JIS", nullptr, u"全文検索"_qs, Japanese, "Shift_JIS"},
        {"EUC-JP", "euc-jp", u"全文検索"_qs, Japanese, "EUC-JP"},
        {"EUC-JP", nullptr, u"全文検索"_qs, Japanese, "EUC-JP"},
        {"UTF-8", "utf-8", u"全文検索"_qs, Japanese, "UTF-8"},
        {"UTF-8", nullptr, u"全文検索"_qs, Japanese, "UTF-8"},
    };
    for (const auto& c : cases) {
        const QByteArray page = Page(c.title, c.body, c.encoding, c.declared);
        const QString what = QStringLiteral("%1, %2").arg(c.encoding, c.declared ? "declared" : "undeclared");
        EXPECT_EQ(ReadHtmlTitle(page), c.title) << what.toStdString();
        const std::optional<PageText> text = SearchTextOf(u"page.html"_qs, page);
        ASSERT_TRUE(text) << what.toStdString();
        EXPECT_EQ(text->Body, c.body) << what.toStdString();
        EXPECT_EQ(PageCharset(page), c.webName) << what.toStdString();
    }
}
