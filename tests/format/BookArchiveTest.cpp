// Reading a book without Qt: look-ups, settings, contents, and damaged books
// refused with the field and offset that is wrong.
#include "format/BookArchive.h"
#include "format/BookDigest.h"
#include "format/Codec.h"
#include "format/Container.h"
#include "format/EntryNames.h"
#include "format/SettingsLayout.h"
#include "format/ShortText.h"

#include "InstallValues.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace pw;

namespace {

// One record of the index with its payload. In these books the extra data marks a packed file; the
// settings, the contents and the splash picture carry none.
struct Entry {
    std::string name;
    ByteVector payload;
    ByteVector extra;  // packed files carry 2 bytes
};

ByteVector Text(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Reserves the upper bound for the given size, since the real size is known only after
// compressing.
ByteVector Compressed(const ByteVector& plain, int level = codec::LevelSmallest)
{
    ByteVector image(codec::CompressedBound(plain.size(), level));
    // The call in the argument runs first, while the buffer still has its full size; the resize
    // then cuts it to the bytes written.
    image.resize(codec::CompressInto(plain, level, image));
    return image;
}

// A packed file's payload: compressed, then enciphered with the book key.
ByteVector Packed(const ByteVector& plain)
{
    // The reader deciphers first and inflates second, so this order must hold. The key comes from
    // the same install value the archive depends on.
    const ByteVector compressed = Compressed(plain);
    ByteVector image(*codec::EncipheredSize(compressed.size()));
    codec::EncipherInto(compressed, codec::MakeCipherKey(install::BookKey), image);
    return image;
}

// Starts with zeros, so a field that fill does not write reads as unset. A record without fill is
// well sized but blank.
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
        // A text cell is the kind 2, the length in bytes and the bytes. The comma operator
        // evaluates from left to right, which keeps that order.
        s.push_back(2), u32(std::uint32_t(t.size())), s.insert(s.end(), t.begin(), t.end());
    };
    AppendLittleEndian(s, std::uint16_t(1));  // version
    // Two columns, named by three and seven bytes. The stream is assembled by hand because this
    // test does without the Qt writer.
    u32(2), u32(3), s.insert(s.end(), {'T', 'O', 'C'}), u32(7), s.insert(s.end(), {'R', 'e', 's', 'P', 'a', 't', 'h'});
    u32(3);  // nodes
    u32(2);  // top-level nodes
    u32(0), u32(1), text("Part"), text("");  // flat 0, one child
    u32(1), u32(0), text("Page"), text("dir\\a.htm");  // flat 1
    // Here the path is an empty cell, while Part above has an empty text; for both the archive
    // should give an empty path.
    u32(2), u32(0), text("Group"), s.push_back(0);  // flat 2, empty path cell
    return s;
}

// Other tests reach into this list by index, so its order matters: 0 SourceInfo, 1 contents, 2
// AboutInfo, 3 MenuOption, 4 ViewerOption, 5 dir\a.htm, 6 the page named splash, 7 the text file,
// 8 the splash picture.
std::vector<Entry> GoodEntries()
{
    return {
        {std::string(entry::SourceInfo),
         Record(settings::SourceInfo::Size,
                [](ByteVector& r) {
                    shorttext::Write(&r[settings::SourceInfo::StartFile.offset], "dir\\a.htm");
                    r[settings::SourceInfo::ShowToc.offset] = 1;
                }),
         {}},
        {std::string(entry::TocTree), TocStream(), {}},
        {std::string(entry::AboutInfo),
         Record(settings::AboutInfo::Size,
                [](ByteVector& r) {
                    shorttext::Write(&r[settings::AboutInfo::Author.offset], "Ann");
                    // Each letter takes two bytes; the zero between them is already there from
                    // Record.
                    r[settings::AboutInfo::Misc.offset] = 'h', r[settings::AboutInfo::Misc.offset + 2] = 'i';
                }),
         {}},
        {std::string(entry::MenuOption),
         Record(settings::MenuOption::Size,
                [](ByteVector& r) {
                    // Replaces the whole vector, so the length of the record comes from this list
                    // and no longer from the size passed to Record.
                    r = {1, 0, 1, 0};
                }),
         {}},
        {std::string(entry::ViewerOption),
         Record(settings::ViewerOption::Size,
                [](ByteVector& r) { shorttext::Write(&r[settings::ViewerOption::Title.offset], "Garden \xC3\xA9"); }),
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
    // spoilImage changes the index before it is compressed, which gives a block that inflates to
    // wrong records. spoilFile runs last, on the finished bytes including the size word, and can
    // damage the block itself or the program in front.
    explicit BookFile(const std::vector<Entry>& entries, const std::function<void(ByteVector& image)>& spoilImage = {},
                      const std::function<void(ByteVector& file)>& spoilFile = {})
    {
        ByteVector file = Text("program image");
        ByteVector image;
        for (const Entry& entry : entries) {
            // The offset is the length of the file so far, taken before the payload is added. The
            // first entry therefore starts at 13, right behind the program image.
            container::AppendEntryRecord(image, entry.name, std::int32_t(file.size()),
                                         std::int32_t(entry.payload.size()), entry.extra);
            file.insert(file.end(), entry.payload.begin(), entry.payload.end());
        }
        if (spoilImage)
            spoilImage(image);
        const ByteVector block = Compressed(image);
        file.insert(file.end(), block.begin(), block.end());
        // The last four bytes give the size of the compressed block alone, without the word
        // itself; a reader finds the index from the end of the file.
        AppendLittleEndian(file, std::int32_t(block.size()));
        if (spoilFile)
            spoilFile(file);
        Write(file);
    }
    explicit BookFile(const ByteVector& bytes) { Write(bytes); }
    // The file lives as long as the object, so a test must keep the object until it has finished
    // reading from the path.
    ~BookFile() { std::remove(m_path.c_str()); }

    const std::string& Path() const { return m_path; }

private:
    void Write(const ByteVector& bytes)
    {
        char name[] = "/tmp/pw-book-XXXXXX";
        // mkstemp creates the file and writes the chosen name over the X characters, so the
        // template must be a writable array and the path is stored afterwards.
        const int fd = mkstemp(name);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        m_path = name;
    }

    std::string m_path;
};

// The entries followed by their digest, as the compile closes a book.
std::vector<Entry> WithDigest(std::vector<Entry> entries)
{
    // One hash for each entry, in index order, and the digest itself goes last without covering
    // itself. A change to the result of this function is therefore one that the digest can notice.
    std::vector<digest::EntryHashes> hashes;
    for (const Entry& entry : entries)
        hashes.push_back(digest::HashesOf(entry.name, entry.extra, entry.payload));
    entries.push_back({std::string(entry::BookDigest), digest::DigestImage(hashes), {}});
    return entries;
}

std::string OpenError(const BookFile& book)
{
    std::string error;
    // A book that opens by mistake is reported here, and the caller then compares an error text
    // that was never filled.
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
    EXPECT_FALSE(settings.Allows(settings::MenuOption::Print));
    EXPECT_TRUE(settings.Allows(settings::MenuOption::Copy));
    EXPECT_EQ(settings.author, "Ann");
    EXPECT_EQ(settings.misc, "hi");
    // Counts all nine index entries, settings and contents included, whereas FileNames below lists
    // just the three packed files.
    EXPECT_EQ(book->EntryCount(), GoodEntries().size());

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
    // Letter case is ignored beyond ASCII too: the two accented capitals find the small letters of
    // the stored name.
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
    // Puts the text file first, then the page named splash, and dir\a.htm last of the three. A
    // fallback that took the first file would give the wrong name.
    std::swap(entries[5], entries[7]);  // a text file before the page
    const BookFile file(entries);
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
    ASSERT_NE(book, nullptr) << error;
    EXPECT_EQ(book->StartEntry(), "dir\\a.htm");
}

TEST(BookArchive, RefusesDamagedBooksNamingWhatIsWrong)
{
    // Changes the entries before the file is built, so offsets and sizes fit the changed payloads
    // and just the intended damage remains.
    auto withEntries = [](const std::function<void(std::vector<Entry>&)>& change) {
        std::vector<Entry> entries = GoodEntries();
        change(entries);
        return entries;
    };
    auto setInt32 = [](std::size_t at, std::int32_t v) {
        // Copies the position and the value into the returned function, which is called after
        // setInt32 has ended.
        return [=](ByteVector& bytes) { StoreLittleEndian(bytes.data() + at, v); };
    };
    const struct {
        const char* what;
        // A function instead of a finished book, so each temporary file exists only during its own
        // turn of the loop.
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
                 // The block would have to begin four bytes before the file, since the size word
                 // itself also takes up room.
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
             // Entry 7 lies behind seven fixed records plus the extra data of the entries 5 and 6.
             // Leaving out that extra data would write into the wrong field.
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
         "entry SourceInfo is damaged: it reaches past the end of the data"},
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
    // Damage in the payload of a file does not stop the book from opening; it shows when that file
    // is read.
    ASSERT_NE(book, nullptr) << error;
    ByteVector bytes;
    for (const std::string& name : book->FileNames()) {
        EXPECT_FALSE(book->ReadFile(name, bytes, error)) << name;
        // Named, but without the book's path: the message may reach a page.
        EXPECT_EQ(error.rfind("entry " + name + " is damaged: ", 0), 0u) << error;
        EXPECT_EQ(error.find(file.Path()), std::string::npos) << error;
    }
}

// A stream that holds more than its image announces inflates to a first part
// of the file: taken, it would be served as the whole file.
TEST(BookArchive, AStreamLongerThanAnnouncedIsDamage)
{
    std::vector<Entry> entries = GoodEntries();
    ByteVector compressed = Compressed(Text("<p>the whole page</p>"));
    // The last four bytes hold the plain length. The text has 21 bytes, and the image now
    // announces 3.
    StoreLittleEndian(compressed.data() + compressed.size() - 4, std::int32_t(3));
    // Enciphered by hand, because Packed would compress the text afresh and announce its true
    // length.
    entries[5].payload.assign(*codec::EncipheredSize(compressed.size()), 0);
    codec::EncipherInto(compressed, codec::MakeCipherKey(install::BookKey), entries[5].payload);
    const BookFile file(entries);
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
    ASSERT_NE(book, nullptr) << error;
    ByteVector bytes;
    EXPECT_FALSE(book->ReadFile("dir\\a.htm", bytes, error));
    EXPECT_EQ(error.rfind("entry dir\\a.htm is damaged: ", 0), 0u) << error;
}

TEST(BookArchive, ADigestedBookReadsAndVerifiesSound)
{
    const BookFile file(WithDigest(GoodEntries()));
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
    ASSERT_NE(book, nullptr) << error;
    ByteVector bytes;
    ASSERT_TRUE(book->ReadFile("DIR/A.htm", bytes, error)) << error;
    EXPECT_EQ(bytes, Text("<p>a</p>"));
    ASSERT_TRUE(book->ReadSplash(bytes, error)) << error;
    EXPECT_EQ(bytes, Text("BM"));
    // The digest's hash of a file's stored bytes names it to the server.
    for (const Entry& entry : GoodEntries()) {
        if (!entry.extra.empty()) {
            // The hash is taken over the payload as stored, compressed and enciphered, not over
            // the plain text.
            EXPECT_EQ(book->StoredHash(entry.name), Sha256Of({entry.payload})) << entry.name;
        }
    }
    EXPECT_EQ(book->StoredHash("missing.htm"), std::nullopt);
    // A book without a digest has no stored hashes. The temporary file lasts until the end of the
    // full expression, so it is still there during the call.
    EXPECT_EQ(BookArchive::Open(BookFile(GoodEntries()).Path(), error)->StoredHash("dir\\a.htm"), std::nullopt);
    const BookVerification report = VerifyBook(file.Path());
    EXPECT_TRUE(report.Sound()) << report.failure;
    // Nine entries and the digest itself make ten.
    EXPECT_EQ(report.entriesChecked, GoodEntries().size() + 1);
    // SHA-256 gives 32 bytes, which are 64 hexadecimal digits.
    EXPECT_EQ(report.bookHash.size(), 64u);
    EXPECT_TRUE(VerifyBook(BookFile(GoodEntries()).Path()).bookHash.empty());
}

// Payloads replaced by other valid streams, which only the digest tells:
// each read names the entry and answers none of its bytes.
TEST(BookArchive, ADigestNamesEveryPayloadThatChanged)
{
    // Differs by one letter. The packed size has to stay the same, because a changed size is
    // refused at opening and the read would never be tried.
    const auto replacePage = [](std::vector<Entry>& e) { e[5].payload = Packed(Text("<p>b</p>")); };
    const auto replaceSplash = [](std::vector<Entry>& e) { e[8].payload = Packed(Text("BX")); };
    const struct {
        const char* what;
        std::function<void(std::vector<Entry>&)> change;
        std::function<bool(const BookArchive&, ByteVector&, std::string&)> read;
        std::string entry;
    } cases[] = {
        {"a page replaced", replacePage,
         [](const BookArchive& b, ByteVector& out, std::string& e) { return b.ReadFile("dir/a.htm", out, e); },
         "dir\\a.htm"},
        {"the splash picture replaced", replaceSplash,
         [](const BookArchive& b, ByteVector& out, std::string& e) { return b.ReadSplash(out, e); }, "Splash"},
    };
    for (const auto& c : cases) {
        std::vector<Entry> entries = WithDigest(GoodEntries());
        // Applied after the digest was made, so the digest still describes the old entries.
        c.change(entries);
        const BookFile file(entries);
        std::string error;
        const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
        ASSERT_NE(book, nullptr) << c.what << ": " << error;
        ByteVector bytes;
        EXPECT_FALSE(c.read(*book, bytes, error)) << c.what;
        EXPECT_EQ(error, "entry " + c.entry + " is damaged: its bytes differ from those the book digest names")
            << c.what;
        const BookVerification report = VerifyBook(file.Path());
        // Verifying goes beyond a single read: it lists the damaged entries, and here the list
        // must hold the changed one and no other.
        ASSERT_EQ(report.damaged.size(), 1u) << c.what;
        EXPECT_EQ(report.damaged[0].entry, c.entry) << c.what;
    }
}

// Index records changed, which would make an entry missing or another one:
// the book is refused at opening, naming the entry.
TEST(BookArchive, ADigestNamesEveryRecordThatChanged)
{
    const struct {
        const char* what;
        std::function<void(std::vector<Entry>&)> change;
        std::string entry;
    } cases[] = {
        {"a search mark flipped", [](std::vector<Entry>& e) { e[5].extra[1] ^= 1; }, "dir\\a.htm"},
        {"a page renamed", [](std::vector<Entry>& e) { e[5].name = "dir\\b.htm"; }, "dir\\b.htm"},
        {"the contents emptied", [](std::vector<Entry>& e) { e[1].payload.clear(); }, "TOCTree"},
    };
    for (const auto& c : cases) {
        std::vector<Entry> entries = WithDigest(GoodEntries());
        c.change(entries);
        const BookFile file(entries);
        // Refused at opening, so the message begins with the path of the book, which the errors of
        // a single read leave out.
        EXPECT_EQ(OpenError(file), file.Path() + ": entry " + c.entry
                                       + " is damaged: its name, size or extra data differ from those the book "
                                         "digest names")
            << c.what;
        EXPECT_FALSE(VerifyBook(file.Path()).Sound()) << c.what;
    }
}

TEST(BookArchive, AnEntryAfterTheDigestIsNotTaken)
{
    std::vector<Entry> entries = WithDigest(GoodEntries());
    entries.push_back({"added.htm", Packed(Text("<p>not packed by the author</p>")), {0, 0}});
    const BookFile file(entries);
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(file.Path(), error);
    // The added entry does not keep the book from opening, but it cannot be read, and verifying
    // does not call the book sound.
    ASSERT_NE(book, nullptr) << error;
    ByteVector bytes;
    EXPECT_FALSE(book->ReadFile("added.htm", bytes, error));
    EXPECT_EQ(error, "entry added.htm is damaged: it follows the book digest, which does not vouch for it");
    EXPECT_FALSE(VerifyBook(file.Path()).Sound());
}

// A digest that does not fit refuses the whole book, naming the field.
TEST(BookArchive, ADamagedDigestRefusesTheBook)
{
    const auto spoilDigest = [](const std::function<void(ByteVector&)>& spoil) {
        std::vector<Entry> entries = WithDigest(GoodEntries());
        // The digest is the last entry, so back() is its payload.
        spoil(entries.back().payload);
        return entries;
    };
    const struct {
        const char* what;
        std::vector<Entry> entries;
        std::string reason;
    } cases[] = {
        {"no magic", spoilDigest([](ByteVector& d) { d[0] = 'X'; }), "does not start with its magic"},
        {"another version", spoilDigest([](ByteVector& d) { d[4] = 2; }), "version 2 at offset 4 is not 1"},
        {"a hash cut off", spoilDigest([](ByteVector& d) { d.pop_back(); }), "announces 9 entries at offset 8"},
        {"an entry slipped in before it",
         [] {
             std::vector<Entry> entries = WithDigest(GoodEntries());
             // Inserted at index 5, the new entry pushes the digest from index 9 to 10, while its
             // count still says 9.
             entries.insert(entries.begin() + 5, {"slipped.htm", Packed(Text("x")), {0, 0}});
             return entries;
         }(),
         "it covers 9 entries but is index entry 10"},
    };
    for (const auto& c : cases) {
        const BookFile file(c.entries);
        const std::string error = OpenError(file);
        EXPECT_EQ(error.rfind("The book digest of " + file.Path() + " is damaged: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(VerifyBook(file.Path()).Sound()) << c.what;
    }
}

namespace {

// The entries with the ProgramDigest record `record` (by default that of the
// BookFile's program image), then their digest, as the compile closes a book.
std::vector<Entry> WithProgramDigest(std::vector<Entry> entries, std::optional<ByteVector> record = std::nullopt)
{
    // Must be the same text that BookFile writes in front of the payloads, otherwise the default
    // record would describe another program.
    const ByteVector program = Text("program image");
    if (!record)
        record = digest::ProgramHashImage({std::uint32_t(program.size()), Sha256Of({program})});
    // Added before the digest is made, so the digest covers this record as well.
    entries.push_back({std::string(entry::ProgramDigest), *record, {}});
    return WithDigest(entries);
}

}  // namespace

TEST(BookArchive, TheProgramInFrontIsCheckedAtOpeningAndByVerify)
{
    const BookFile file(WithProgramDigest(GoodEntries()));
    std::string error;
    ASSERT_NE(BookArchive::Open(file.Path(), error), nullptr) << error;
    const BookVerification report = VerifyBook(file.Path());
    EXPECT_TRUE(report.Sound()) << report.programDamage;
    // The length of the program image in bytes; without a record the same field is 0, as the older
    // book below shows.
    EXPECT_EQ(report.programChecked, 13);
    // A book made before the record opens, its program uncovered.
    const BookFile older(WithDigest(GoodEntries()));
    ASSERT_NE(BookArchive::Open(older.Path(), error), nullptr) << error;
    EXPECT_EQ(VerifyBook(older.Path()).programChecked, 0);
}

// Any change of the program, or of its record, refuses the book at opening
// and makes verify name it.
TEST(BookArchive, AChangedProgramRefusesTheBook)
{
    const auto flipProgramByte = [](std::size_t at) { return [=](ByteVector& file) { file[at] ^= 1; }; };
    // An empty function, which BookFile tests for and skips.
    const std::function<void(ByteVector&)> none;
    // Length and text are passed separately. Thirteen bytes with one letter changed reach the hash
    // comparison, while a length of 12 is already refused by the size.
    const auto recordFor = [](std::uint32_t length, std::string_view program) {
        return digest::ProgramHashImage({length, Sha256Of({Text(program)})});
    };
    const struct {
        const char* what;
        std::vector<Entry> entries;
        std::function<void(ByteVector&)> spoilFile;
        std::string reason;
    } cases[] = {
        {"first byte flipped", WithProgramDigest(GoodEntries()), flipProgramByte(0),
         "the program in front of the container is damaged: its bytes differ from those packed"},
        {"last byte flipped", WithProgramDigest(GoodEntries()), flipProgramByte(12),
         "the program in front of the container is damaged: its bytes differ from those packed"},
        {"another program hashed", WithProgramDigest(GoodEntries(), recordFor(13, "program imagE")), none,
         "the program in front of the container is damaged: its bytes differ from those packed"},
        {"a shorter program packed", WithProgramDigest(GoodEntries(), recordFor(12, "program imag")), none,
         "the program in front of the container is damaged: it is 13 bytes, but 12 were packed"},
        {"a record of another version",
         WithProgramDigest(GoodEntries(),
                           [] {
                               ByteVector record = digest::ProgramHashImage({13, {}});
                               record[4] = 9;
                               return record;
                           }()),
         none, "entry ProgramDigest is damaged: version 9 at offset 4 is not 1"},
        {"the record changed after the digest",
         [] {
             std::vector<Entry> entries = WithProgramDigest(GoodEntries());
             // The record stands just before the digest, hence size() - 2. The expected reason
             // names the record, not the program, so its own hash is checked before its content is
             // trusted.
             entries[entries.size() - 2].payload[8] ^= 1;
             return entries;
         }(),
         none, "entry ProgramDigest is damaged: its bytes differ from those the book digest names"},
    };
    for (const auto& c : cases) {
        const BookFile file(c.entries, {}, c.spoilFile);
        EXPECT_EQ(OpenError(file), file.Path() + ": " + c.reason) << c.what;
        const BookVerification report = VerifyBook(file.Path());
        EXPECT_FALSE(report.Sound()) << c.what;
        // The report carries the same reason as the opening error, but without the path in front.
        EXPECT_EQ(report.programDamage, c.reason) << c.what;
    }
}
