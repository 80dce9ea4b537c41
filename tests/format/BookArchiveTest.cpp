// Reading a book without Qt: look-ups, settings, contents, and damaged books
// refused with the field and offset that is wrong.
#include "format/BookArchive.h"
#include "format/Codec.h"
#include "format/Container.h"
#include "format/EntryNames.h"
#include "format/SettingsLayout.h"
#include "format/ShortText.h"

#include "InstallValues.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace pw;

namespace {

struct Entry {
    std::string name;
    ByteVector payload;
    ByteVector extra;  // packed files carry 2 bytes
};

ByteVector Text(std::string_view text)
{
    return {text.begin(), text.end()};
}

ByteVector Compressed(const ByteVector& plain, int level = codec::LevelSmallest)
{
    ByteVector image(codec::CompressedBound(plain.size(), level));
    image.resize(codec::CompressInto(plain, level, image));
    return image;
}

// A packed file's payload: compressed, then enciphered with the book key.
ByteVector Packed(const ByteVector& plain)
{
    const ByteVector compressed = Compressed(plain);
    ByteVector image(*codec::EncipheredSize(compressed.size()));
    codec::EncipherInto(compressed, codec::MakeCipherKey(install::BookKey), image);
    return image;
}

ByteVector Record(std::size_t size, const std::function<void(ByteVector&)>& fill = {})
{
    ByteVector record(size);
    if (fill)
        fill(record);
    return record;
}

// A tree stream of the contents: "Part" holding "Page" (a.htm), then "Group".
ByteVector TocStream()
{
    ByteVector s = Text("PWTR");
    auto u32 = [&](std::uint32_t v) { AppendLittleEndian(s, v); };
    auto text = [&](std::string_view t) {
        s.push_back(2), u32(std::uint32_t(t.size())), s.insert(s.end(), t.begin(), t.end());
    };
    AppendLittleEndian(s, std::uint16_t(1));  // version
    u32(2), u32(3), s.insert(s.end(), {'T', 'O', 'C'}), u32(7), s.insert(s.end(), {'R', 'e', 's', 'P', 'a', 't', 'h'});
    u32(3);  // nodes
    u32(2);  // top-level nodes
    u32(0), u32(1), text("Part"), text("");  // flat 0, one child
    u32(1), u32(0), text("Page"), text("dir\\a.htm");  // flat 1
    u32(2), u32(0), text("Group"), s.push_back(0);  // flat 2, empty path cell
    return s;
}

std::vector<Entry> GoodEntries()
{
    return {
        {std::string(entry::SourceInfo),
         Record(settings::SourceInfo::Size,
                [](ByteVector& r) {
                    shorttext::Write(&r[settings::SourceInfo::StartFile], "dir\\a.htm");
                    r[settings::SourceInfo::ShowToc] = 1;
                }),
         {}},
        {std::string(entry::TocTree), TocStream(), {}},
        {std::string(entry::AboutInfo),
         Record(settings::AboutInfo::Size,
                [](ByteVector& r) {
                    shorttext::Write(&r[settings::AboutInfo::Author], "Ann");
                    r[settings::AboutInfo::Misc] = 'h', r[settings::AboutInfo::Misc + 2] = 'i';
                }),
         {}},
        {std::string(entry::MenuOption),
         Record(settings::MenuOption::Size,
                [](ByteVector& r) {
                    r = {1, 0, 1, 0};
                }),
         {}},
        {std::string(entry::ViewerOption),
         Record(settings::ViewerOption::Size,
                [](ByteVector& r) { shorttext::Write(&r[settings::ViewerOption::Title], "Garden \xC3\xA9"); }),
         {}},
        {"dir\\a.htm", Packed(Text("<p>a</p>")), {0, 1}},
        {"splash", Packed(Text("a page named splash")), {0, 0}},
        {"\xC3\xA9t\xC3\xA9.txt", Packed(Text("summer")), {0, 0}},
        {std::string(entry::Splash), Packed(Text("BM")), {}},
    };
}

// A book file: a program image, the payloads, the index block and its size word.
class BookFile {
public:
    explicit BookFile(const std::vector<Entry>& entries, const std::function<void(ByteVector& image)>& spoilImage = {},
                      const std::function<void(ByteVector& file)>& spoilFile = {})
    {
        ByteVector file = Text("program image");
        ByteVector image;
        for (const Entry& entry : entries) {
            container::AppendEntryRecord(image, entry.name, std::int32_t(file.size()),
                                         std::int32_t(entry.payload.size()), entry.extra);
            file.insert(file.end(), entry.payload.begin(), entry.payload.end());
        }
        if (spoilImage)
            spoilImage(image);
        const ByteVector block = Compressed(image);
        file.insert(file.end(), block.begin(), block.end());
        AppendLittleEndian(file, std::int32_t(block.size()));
        if (spoilFile)
            spoilFile(file);
        Write(file);
    }
    explicit BookFile(const ByteVector& bytes) { Write(bytes); }
    ~BookFile() { std::remove(m_path.c_str()); }

    const std::string& Path() const { return m_path; }

private:
    void Write(const ByteVector& bytes)
    {
        char name[] = "/tmp/pw-book-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        m_path = name;
    }

    std::string m_path;
};

std::string OpenError(const BookFile& book)
{
    std::string error;
    EXPECT_EQ(BookArchive::Open(book.Path(), error), nullptr);
    return error;
}

}  // namespace

TEST(BookArchive, ReadsSettingsContentsAndFilesInAnyLetterCaseAndSeparator)
{
    const BookFile file(GoodEntries());
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
    ASSERT_NE(book, nullptr) << error;

    const BookSettings& settings = book->Settings();
    EXPECT_EQ(settings.title, "Garden \xC3\xA9");
    EXPECT_EQ(settings.startFile, "dir\\a.htm");
    EXPECT_TRUE(settings.showToc);
    EXPECT_FALSE(settings.allowPrint);
    EXPECT_TRUE(settings.allowCopy);
    EXPECT_EQ(settings.author, "Ann");
    EXPECT_EQ(settings.misc, "hi");

    ASSERT_EQ(book->Toc().size(), 2u);
    EXPECT_EQ(book->Toc()[0].title, "Part");
    ASSERT_EQ(book->Toc()[0].children.size(), 1u);
    EXPECT_EQ(book->Toc()[0].children[0].path, "dir\\a.htm");
    EXPECT_EQ(book->Toc()[1].title, "Group");
    EXPECT_EQ(book->Toc()[1].path, "");

    EXPECT_EQ(book->FileNames(), (std::vector<std::string>{"dir\\a.htm", "splash", "\xC3\xA9t\xC3\xA9.txt"}));
    ByteVector bytes;
    for (const char* name : {"dir\\a.htm", "DIR/A.HTM", "Dir\\A.Htm"}) {
        ASSERT_TRUE(book->ReadFile(name, bytes, error)) << name << ": " << error;
        EXPECT_EQ(bytes, Text("<p>a</p>"));
    }
    ASSERT_TRUE(book->ReadFile("\xC3\x89T\xC3\x89.TXT", bytes, error)) << error;  // ÉTÉ.TXT
    EXPECT_EQ(bytes, Text("summer"));
    // A page named "splash" and the splash picture are told apart by their extra data.
    ASSERT_TRUE(book->ReadFile("Splash", bytes, error)) << error;
    EXPECT_EQ(bytes, Text("a page named splash"));
    ASSERT_TRUE(book->ReadSplash(bytes, error)) << error;
    EXPECT_EQ(bytes, Text("BM"));
    EXPECT_FALSE(book->ReadFile("missing.htm", bytes, error));
    EXPECT_NE(error.find("holds no file \"missing.htm\""), std::string::npos) << error;
}

TEST(BookArchive, StartEntryFallsBackToTheFirstPageThenTheFirstFile)
{
    std::vector<Entry> entries = GoodEntries();
    entries[0].payload = Record(settings::SourceInfo::Size);  // no start file
    std::swap(entries[5], entries[7]);  // a text file before the page
    const BookFile file(entries);
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
    ASSERT_NE(book, nullptr) << error;
    EXPECT_EQ(book->StartEntry(), "dir\\a.htm");
}

TEST(BookArchive, RefusesDamagedBooksNamingWhatIsWrong)
{
    auto withEntries = [](const std::function<void(std::vector<Entry>&)>& change) {
        std::vector<Entry> entries = GoodEntries();
        change(entries);
        return entries;
    };
    auto setInt32 = [](std::size_t at, std::int32_t v) {
        return [=](ByteVector& bytes) { StoreLittleEndian(bytes.data() + at, v); };
    };
    const struct {
        const char* what;
        std::function<BookFile()> make;
        const char* reason;
    } cases[] = {
        {"three bytes",
         [] {
             return BookFile(ByteVector{1, 2, 3});
         },
         "shorter than the index size word"},
        {"a size word past the start",
         [&] {
             return BookFile(GoodEntries(), {}, [&](ByteVector& f) {
                 StoreLittleEndian(f.data() + f.size() - 4, std::int32_t(f.size()));
             });
         },
         "does not fit the data of"},
        {"an index block that does not inflate",
         [&] { return BookFile(GoodEntries(), {}, [](ByteVector& f) { f[f.size() - 12] ^= 0xFF; }); },
         "the index block at offset"},
        {"an entry record cut short",
         [&] { return BookFile(GoodEntries(), [](ByteVector& i) { i.resize(i.size() - 1); }); },
         "Index entry 8 is cut short"},
        {"a negative payload size", [&] { return BookFile(GoodEntries(), setInt32(container::SizeField, -1)); },
         "Index entry 0 has a negative field"},
        {"extra data past the index",
         [&] {
             return BookFile(GoodEntries(), setInt32(7 * container::EntryRecordSize + 2 * container::PackedExtraSize
                                                         + container::ExtraSizeField,
                                                     300));
         },  // two packed files before it
         "Index entry 7 claims extra data past the index"},
        {"no SourceInfo", [&] { return BookFile(withEntries([](auto& e) { e.erase(e.begin()); })); },
         "The settings entry \"SourceInfo\" is missing"},
        {"a short SourceInfo", [&] { return BookFile(withEntries([](auto& e) { e[0].payload.pop_back(); })); },
         "The entry \"SourceInfo\" holds 770 bytes instead of 771"},
        {"a contents stream of another version",
         [&] { return BookFile(withEntries([](auto& e) { e[1].payload[4] = 9; })); },
         "tree stream is damaged at offset 4: version 9 is not version 1"},
        {"a settings payload past the end",
         [&] { return BookFile(GoodEntries(), setInt32(container::OffsetField, 1 << 30)); },
         "The entry \"SourceInfo\" reaches past the end of the data"},
    };
    for (const auto& c : cases) {
        const BookFile file = c.make();
        const std::string error = OpenError(file);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(BookArchive, DamagedFilesAreRefusedOneByOneWithTheirReason)
{
    std::vector<Entry> entries = GoodEntries();
    entries[5].payload.pop_back();  // cipher part no longer whole blocks
    entries[6].payload = Packed(Text("x"));
    entries[6].payload.back() = 0x7F;  // plain length larger than the cipher part
    entries[7].payload[0] ^= 0xFF;  // deciphers to bytes that do not inflate
    const BookFile file(entries);
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
    ASSERT_NE(book, nullptr) << error;
    ByteVector bytes;
    for (const std::string& name : book->FileNames()) {
        EXPECT_FALSE(book->ReadFile(name, bytes, error)) << name;
        EXPECT_NE(error.find("The entry \"" + name + "\" of " + file.Path() + " is damaged: "), std::string::npos)
            << error;
    }
}
