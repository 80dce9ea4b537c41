// The browser reader's /info: the names and shape of `pwbook info`, every
// reader's switch as the book sets it, and the count of the book's entries.
#include "FakeBook.h"
#include "starter/serve/BookJson.h"

#include <gtest/gtest.h>

using namespace pw;

// Fills a FakeBook in memory, turns it into JSON with serve::InfoJson and looks for exact pieces
// of the string. The pieces include neighbouring commas and braces, so the order of the fields
// counts as well as their values.
TEST(BookInfo, ShowsTheSettingsUnderTheirRecordsAndFieldNames)
{
    pw::testing::FakeBook book;
    book.settings.startFile = "index.html";
    book.settings.showToc = true;
    book.settings.title = "Garden";
    book.settings.author = "Ann";
    book.files["index.html"] = "<p>a</p>";
    book.files["style.css"] = "p{}";
    const std::string info = serve::InfoJson(book);
    // Everything before AboutInfo is compared, so SourceInfo must come first and hold just these
    // three fields. EnableToc stays false although showToc is set.
    EXPECT_EQ(info.substr(0, info.find(",\"AboutInfo\"")),
              "{\"SourceInfo\":{\"StartFile\":\"index.html\",\"ShowToc\":true,\"EnableToc\":false}");
    EXPECT_NE(info.find(",\"AboutInfo\":{\"Author\":\"Ann\",\"BookId\":\"\","), std::string::npos) << info;
    EXPECT_NE(info.find(",\"ViewerOption\":{\"Title\":\"Garden\"},"), std::string::npos) << info;
    // Two entries: index.html and style.css.
    EXPECT_NE(info.find(",\"EntryCount\":2,\"Signature\":{"), std::string::npos) << info;
    EXPECT_EQ(info.find("FileCount"), std::string::npos) << info;
}

TEST(BookInfo, ListsEveryReadersSwitchAsTheBookSetsIt)
{
    const struct {
        const char* what;
        // Holds only what the book sets. A switch left out shows as true: with just Copy set to
        // false, Print and ViewSource remain true.
        std::map<std::string, bool, std::less<>> switches;
        const char* menuOption;
    } cases[] = {
        {"a book that sets none", {}, "{\"Print\":true,\"Copy\":true,\"ViewSource\":true}"},
        {"copy off", {{"Copy", false}}, "{\"Print\":true,\"Copy\":false,\"ViewSource\":true}"},
        {"all off",
         {{"Print", false}, {"Copy", false}, {"ViewSource", false}},
         "{\"Print\":false,\"Copy\":false,\"ViewSource\":false}"},
    };
    for (const auto& c : cases) {
        pw::testing::FakeBook book;
        book.settings.switches = c.switches;
        const std::string info = serve::InfoJson(book);
        EXPECT_NE(info.find(std::string("\"MenuOption\":") + c.menuOption + ","), std::string::npos)
            << c.what << ": " << info;
    }
}
