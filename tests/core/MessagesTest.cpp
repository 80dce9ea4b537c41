// The built-in message table and lookups by key.
#include "Error.h"
#include "app/Messages.h"

#include <gtest/gtest.h>

using namespace pw;

// Pins the built-in table by its size and by entries at known places, so adding, dropping or
// moving an entry means updating the numbers here.
TEST(DefaultMessages, HoldsEveryEntryInTableOrder)
{
    const QStringList& messages = DefaultMessages();
    // A fatal check, because the fixed indexes below would run past the end of a shorter table.
    // Places 0 to 34 hold 35 messages and 35 to 84 the viewer's 50.
    ASSERT_EQ(messages.size(), 85);
    EXPECT_EQ(messages.first(), QStringLiteral("MSG_PAGE_TOC=TOC"));
    EXPECT_EQ(messages[12], QStringLiteral("Compile1=Initializing..."));
    EXPECT_EQ(messages[22], QStringLiteral("note=Notice"));
    EXPECT_EQ(messages[34], QStringLiteral("MsgIcon=Icon file larger than 2048 bytes is not supported."));
    EXPECT_EQ(messages[35], QStringLiteral("VW_MENU_BOOK=&Book"));  // the viewer's texts follow
    EXPECT_EQ(messages.last(), QStringLiteral("VW_SEARCH_BEST=%L1 pages found; the best %L2 are shown."));
    // indexOf gives -1 without a "=" and 0 for an empty name, so a result above 0 rules out both.
    for (const QString& entry : messages)
        EXPECT_GT(entry.indexOf(u'='), 0) << entry.toStdString();
}

TEST(DefaultLang, FindsKeysInAnyLetterCase)
{
    const TDefaultLang lang(DefaultMessages());
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"note", "Notice"},
        {"Note", "Notice"},
        {"NOTE", "Notice"},
        {"mkwebsite", "Website"},
        {"bkPassCancel", "Cancel"},
        {"NewVersionFound", "Newer version ($version) was found, do you want to download?"},
        {"Complie_OK", "The book was compiled. Open it now?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang.GetMsg(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
}

TEST(DefaultLang, MissingOrEmptyTextRaisesTheKeyedError)
{
    const QStringList table = {QStringLiteral("empty="), QStringLiteral("a=b=c"), QStringLiteral("a=second")};
    const TDefaultLang lang(table);
    EXPECT_EQ(lang.GetMsg(QStringLiteral("A")), QStringLiteral("b=c"));  // first match, first "=" ends the name
    // "empty" has an entry, but its text is empty and counts as missing. "a=b" fails because the
    // name of "a=b=c" is just "a".
    for (const char* key : {"abc", "empty", "", "a=b"}) {
        try {
            lang.GetMsg(QString::fromUtf8(key));
            ADD_FAILURE() << "no error for " << key;
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), QStringLiteral("[%1]Msg not found!").arg(QString::fromUtf8(key)));
        }
    }
}
