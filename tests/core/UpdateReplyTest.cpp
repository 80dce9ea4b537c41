// Reading the update service's reply and building the question.
#include "app/Messages.h"
#include "app/UpdateReply.h"

#include <gtest/gtest.h>

using namespace pw;

TEST(NewerVersionOf, ReadsThePointLocaleReply)
{
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* reply;
        std::optional<QString> version;
    };
    // The result is the trimmed text itself, not a reformatted number. Zero and negative numbers
    // are refused although they parse, and so are group separators and any text after the number.
    const Case cases[] = {
        {"2.2", QStringLiteral("2.2")},
        {"  2.2\r\n", QStringLiteral("2.2")},
        {"\t3\n", QStringLiteral("3")},
        {"0.01", QStringLiteral("0.01")},
        {"", std::nullopt},
        {" \r\n\t", std::nullopt},
        {"0", std::nullopt},
        {"0.0", std::nullopt},
        {"-2.2", std::nullopt},
        {"2,2", std::nullopt},
        {"1,000", std::nullopt},
        {"2.2 beta", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"<html>Not Found</html>", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewerVersionOf(QString::fromLatin1(c.reply), point), c.version) << c.reply;
}

TEST(NewerVersionOf, FollowsTheLocalesDecimalSeparator)
{
    // The separator follows the locale passed in: the same reply, 2.2, is a version for the point
    // locale above and none here, where the comma separates decimals.
    const QLocale comma(QLocale::German, QLocale::Germany);
    EXPECT_EQ(NewerVersionOf(QStringLiteral("2,2"), comma), QStringLiteral("2,2"));
    EXPECT_EQ(NewerVersionOf(QStringLiteral("2.2"), comma), std::nullopt);
}

TEST(NewVersionQuestion, ReplacesEveryPlaceholderInAnyCase)
{
    // Uses the built-in message, so the test also fails if that text loses its placeholder.
    const QString text = TDefaultLang(DefaultMessages()).GetMsg(QStringLiteral("NewVersionFound"));
    EXPECT_EQ(NewVersionQuestion(text, QStringLiteral("2.2")),
              QStringLiteral("Newer version (2.2) was found, do you want to download?"));
    // Two placeholders in different letter case are both replaced, while the shortened $versio
    // stays as it is.
    EXPECT_EQ(NewVersionQuestion(QStringLiteral("$VERSION or $Version, not $versio"), QStringLiteral("3")),
              QStringLiteral("3 or 3, not $versio"));
}
