// A mutation campaign over the sample book: bytes flipped, cut out and
// repeated at every structural place (the program in front, the host's end,
// the index block, each index record's fields, every entry's payload:
// settings, trees, pages, search index, viewer, program digest, digest).
// Each mutated book is read by both readers
// (the format library's, which the starters use, and the core's, which
// pwbook and the viewer use): every read answers a named error or exactly
// the original bytes, and a book pwbook verify calls sound reads as the
// original everywhere. A changed program is refused by the starters' reader
// and by pwbook verify, though the core's reader does not look at it. Bounded in time; every place gets its first
// mutation.
#include "Error.h"
#include "container/BookReader.h"
#include "container/StreamCodec.h"
#include "format/BookArchive.h"
#include "format/Container.h"

#include "InstallValues.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace pw;

namespace {

// Checked between mutations, not during one. Once it is used up, only places without a mutation so
// far still get one, so the campaign can run longer than this.
constexpr qint64 BudgetMs = 90'000;
// The test compares a mutation's place with this text to pick out the changes that the starters'
// reader and the verification must refuse.
const std::string ProgramPlace = "program image";

using Change = std::function<QByteArray(const QByteArray& book)>;

// `place` groups the mutations for the rounds and for the time budget, and `how` tells them apart
// in a failure message. `change` gets the whole good book and returns a new one, so mutations do
// not add up.
struct Mutation {
    std::string place, how;
    Change change;
};

// What a reader answers for one thing it reads: the bytes, or that it
// refused them (with a reason that is not empty).
using Reading = std::map<std::string, std::optional<QByteArray>>;

// Copies the bytes, since the readings are kept after the vector they came from is gone.
QByteArray AsBytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Everything the starter's reader hands out, through the format library.
Reading ReadWithArchive(const std::string& path, const std::vector<std::string>& names, std::string& refusal)
{
    Reading reading;
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(path, error);
    if (!book) {
        refusal = error.empty() ? "(no reason)" : error;
        return reading;
    }
    const BookSettings& s = book->Settings();
    // Joined into one value, so that a change in one of the fields or in the size of the contents
    // shows as a differing "settings" reading.
    reading["settings"] = QByteArray::fromStdString(s.title + '|' + s.startFile + '|' + s.author + '|' + s.bookId + '|'
                                                    + std::to_string(book->Toc().size()));
    // The reads share `error`, and each `get` writes to it. It is cleared first, or a message left
    // by an earlier refusal would hide one that came without a reason. A refused read is kept as
    // nullopt, and whatever it had put in `bytes` is dropped.
    const auto read = [&](const std::string& what, const std::function<bool(std::vector<std::uint8_t>&)>& get) {
        std::vector<std::uint8_t> bytes;
        error.clear();
        const bool ok = get(bytes);
        EXPECT_TRUE(ok || !error.empty()) << what << " refused without a reason";
        reading[what] = ok ? std::optional<QByteArray>(AsBytes(bytes)) : std::nullopt;
    };
    for (const std::string& name : names)
        read(name, [&](auto& bytes) { return book->ReadFile(name, bytes, error); });
    read("search head", [&](auto& bytes) { return book->ReadPacked("SearchHead", bytes, error); });
    read("viewer", [&](auto& bytes) { return book->ReadRecord("Viewer", bytes, error); });
    return reading;
}

// The same through the core, as pwbook and the viewer read.
Reading ReadWithCore(const QString& path, const std::vector<std::string>& names, std::string& refusal)
{
    Reading reading;
    // The outer handler takes a failure to open the book or to read its settings, and the reading
    // then stays empty. The inner handlers keep one refused file from ending the reads after it.
    // Something thrown that is not an Error passes through and fails the test.
    try {
        BookReader book(path, install::BookKey);
        const TeBookSet2 s = book.Settings();
        // Put together otherwise than in ReadWithArchive, so the two readers' readings cannot be
        // compared with each other. Each is held against the original taken by the same reader.
        reading["settings"] = s.SourceInfo.Bytes() + s.AboutInfo.Bytes() + s.ViewerOption.Bytes() + s.MenuOption.Bytes()
                              + s.TocTree + s.SourceTree;
        for (const std::string& name : names) {
            try {
                reading[name] = book.ReadPackedFile(QString::fromStdString(name));
            } catch (const Error& error) {
                EXPECT_FALSE(error.message().isEmpty());
                reading[name] = std::nullopt;
            }
        }
        try {
            reading["search head"] = book.ReadRecord(QStringLiteral("SearchHead"));
        } catch (const Error&) {
            reading["search head"] = std::nullopt;
        }
    } catch (const Error& error) {
        refusal = error.what();
    }
    return reading;
}

// Each read of `mutated` is refused or equals the original's.
void ExpectNamedErrorOrOriginal(const Reading& original, const Reading& mutated, const std::string& context)
{
    // Goes by what the mutated book answered: a book refused as a whole has an empty reading and
    // passes.
    for (const auto& [what, bytes] : mutated) {
        if (!bytes)
            continue;
        const auto found = original.find(what);
        // A failing ASSERT leaves this function only, and the campaign goes on with its next
        // check.
        ASSERT_NE(found, original.end()) << context << ": " << what;
        EXPECT_EQ(*bytes, found->second) << context << ": " << what << " reads as other bytes";
    }
}

bool AllRead(const Reading& reading)
{
    // An empty reading stands for a book refused at opening, and all_of alone would answer true
    // for it.
    return !reading.empty()
           && std::all_of(reading.begin(), reading.end(), [](const auto& r) { return bool(r.second); });
}

// The book is taken by value, so the caller's bytes stay as they are. XOR with 1 changes the byte
// whatever it holds, so the result differs from the good book. `at` must lie inside the book.
QByteArray Flip(QByteArray book, qint64 at)
{
    book[at] = char(book[at] ^ 0x01);
    return book;
}

// The file-level mutations of the byte range [start, end).
void AddRangeMutations(std::vector<Mutation>& out, const std::string& place, qint64 start, qint64 end)
{
    // The offsets are worked out here and captured by value, because the changes run long after
    // this function has returned. The range must not be empty, or end - 1 would lie in front of
    // it.
    const qint64 mid = start + (end - start) / 2;
    out.push_back({place, "first byte flipped", [=](const QByteArray& b) { return Flip(b, start); }});
    out.push_back({place, "last byte flipped", [=](const QByteArray& b) { return Flip(b, end - 1); }});
    out.push_back({place, "middle byte flipped", [=](const QByteArray& b) { return Flip(b, mid); }});
    // And 16 more places spread over the range, for the time left.
    const qint64 step = std::max<qint64>(1, (end - start) / 16);
    // A range of 160 bytes has step 10 and is flipped at 5, 15, ... 155. One shorter than 16 bytes
    // has step 1 and is flipped at each of its bytes.
    for (qint64 at = start + step / 2; at < end; at += step)
        out.push_back({place, "byte " + std::to_string(at - start) + " flipped",
                       [=](const QByteArray& b) { return Flip(b, at); }});
    // Drops the rest of the file, not just of the range, so the book no longer ends in its index
    // size word.
    out.push_back({place, "cut off from the middle", [=](const QByteArray& b) { return b.left(mid); }});
    // The cut stops at the range's end: for the 4 bytes from 100 to 103, mid is 102 and only 2
    // bytes go. What follows moves forward, while the offsets in the index stay.
    out.push_back(
        {place, "8 bytes cut out", [=](const QByteArray& b) { return b.left(mid) + b.mid(std::min(mid + 8, end)); }});
    // The copy goes in right before the bytes it repeats and is held to the range in the same way,
    // so what follows moves back by 8 bytes at most.
    out.push_back({place, "8 bytes repeated", [=](const QByteArray& b) {
                       return b.left(mid) + b.mid(mid, std::min<qint64>(8, end - mid)) + b.mid(mid);
                   }});
}

// The book with its index image changed by `spoil` and written again as a
// valid index block: only the records' fields differ.
QByteArray WithIndexImage(const QByteArray& book, const std::function<void(ByteVector&)>& spoil)
{
    // The last 4 bytes of a book hold the size of the index block, which lies right in front of
    // them. In a book of 1000 bytes with a block of 100, the block starts at 896.
    const qint32 blockSize = qFromLittleEndian<qint32>(book.constData() + book.size() - 4);
    const qint64 blockStart = book.size() - 4 - blockSize;
    const QByteArray image = DecompressStream(book.mid(blockStart, blockSize));
    ByteVector bytes(image.begin(), image.end());
    spoil(bytes);
    // The spoiled image may pack to another size, so the size word is written anew below. With the
    // old one a reader would look for the block in the wrong place, and the spoiled field would
    // not be what is tested.
    const QByteArray block = CompressStream(QByteArrayView(bytes.data(), qsizetype(bytes.size())), LevelSmallest);
    QByteArray spoiled = book.left(blockStart) + block;
    // The 4 bytes must be there before the size is stored into them.
    spoiled.append(4, '\0');
    qToLittleEndian(qint32(block.size()), spoiled.data() + spoiled.size() - 4);
    return spoiled;
}

// The record mutations of entry `index`, whose record starts at `at` in the image.
void AddRecordMutations(std::vector<Mutation>& out, const std::string& entry, std::size_t at, std::size_t recordSize)
{
    // Adds a mutation of one field. The image is unpacked afresh each time it runs, so `at` and
    // `offset` count from the unspoiled image. The outer lambda captures by value because it is
    // kept, while the inner one may use references since WithIndexImage calls it at once.
    const auto field = [&](const char* name, std::size_t offset, std::function<void(std::uint8_t*)> change) {
        out.push_back({"index record of " + entry, name, [=](const QByteArray& b) {
                           return WithIndexImage(b, [&](ByteVector& image) { change(image.data() + at + offset); });
                       }});
    };
    // Both make a change to be run later: setInt overwrites the field, addInt works from what it
    // holds. A size of 100 becomes 99 with addInt(-1).
    const auto setInt = [](std::int32_t value) { return [=](std::uint8_t* p) { StoreLittleEndian(p, value); }; };
    const auto addInt = [](std::int32_t delta) {
        return [=](std::uint8_t* p) { StoreLittleEndian(p, LoadLittleEndian<std::int32_t>(p) + delta); };
    };
    field("name length flipped", container::NameField, [](std::uint8_t* p) { *p ^= 1; });
    // The name is stored behind its length byte, so with a length of 5 its last character is p[5].
    field("name's last byte flipped", container::NameField, [](std::uint8_t* p) { p[p[0]] ^= 1; });
    field("offset + 1", container::OffsetField, addInt(1));
    field("offset - 8", container::OffsetField, addInt(-8));
    // Adding a size of 256 or more to this offset goes beyond a signed 32-bit number, so a bounds
    // check that sums the two in 32 bits is put to the test too.
    field("offset past the end", container::OffsetField, setInt(0x7FFFFF00));
    field("size - 1", container::SizeField, addInt(-1));
    field("size + 8", container::SizeField, addInt(8));
    field("size 0", container::SizeField, setInt(0));
    field("size negative", container::SizeField, setInt(-4));
    field("extra size + 1", container::ExtraSizeField, addInt(1));
    field("extra marker flipped", container::ExtraMarkerField, [](std::uint8_t* p) { *p ^= 1; });
    // Bytes behind the fixed part exist only where the entry has extra data. Without this check
    // the flip would hit the next record, or land outside the image after the last one.
    if (recordSize > container::EntryRecordSize)
        field("search mark flipped", container::EntryRecordSize + container::SearchMarkByte,
              [](std::uint8_t* p) { *p ^= 1; });
    // Gives the index two equal records in a row. The record is copied out first, because a vector
    // must not insert a range of its own elements.
    out.push_back({"index record of " + entry, "record repeated", [=](const QByteArray& b) {
                       return WithIndexImage(b, [&](ByteVector& image) {
                           const ByteVector record(image.begin() + std::ptrdiff_t(at),
                                                   image.begin() + std::ptrdiff_t(at + recordSize));
                           image.insert(image.begin() + std::ptrdiff_t(at), record.begin(), record.end());
                       });
                   }});
    // The payload stays in the file, but no record points to it any more.
    out.push_back({"index record of " + entry, "record cut out", [=](const QByteArray& b) {
                       return WithIndexImage(b, [&](ByteVector& image) {
                           image.erase(image.begin() + std::ptrdiff_t(at),
                                       image.begin() + std::ptrdiff_t(at + recordSize));
                       });
                   }});
    // The records behind this one go as well, and the image ends halfway through a record.
    out.push_back({"index record of " + entry, "image cut in the record", [=](const QByteArray& b) {
                       return WithIndexImage(b, [&](ByteVector& image) { image.resize(at + recordSize / 2); });
                   }});
}

// The first mutation of every place, then the second of every place, ...
std::vector<Mutation> RoundRobin(const std::vector<Mutation>& all)
{
    // The pointers refer to elements of `all`, which stays unchanged during the call.
    std::map<std::string, std::vector<const Mutation*>> byPlace;
    // Keeps the places in the order they first appear, which the map, sorted by name, does not.
    std::vector<std::string> places;
    for (const Mutation& m : all) {
        // An empty list means the place is new, so this has to come before the push_back.
        if (byPlace[m.place].empty())
            places.push_back(m.place);
        byPlace[m.place].push_back(&m);
    }
    std::vector<Mutation> ordered;
    // With three mutations of A and one of B the order is A1, B1, A2, A3. The loop ends when each
    // mutation has been placed, and an empty list needs no round.
    for (std::size_t round = 0; ordered.size() < all.size(); ++round) {
        for (const std::string& place : places) {
            if (round < byPlace[place].size())
                ordered.push_back(*byPlace[place][round]);
        }
    }
    return ordered;
}

// Builds the sample book, takes what both readers answer for it as the originals, lists the
// mutations of each place from the book's own index, and then runs them in rounds within the time
// budget.
TEST(MutationCampaign, EveryReadIsANamedErrorOrTheOriginalBytes)
{
    QTemporaryDir dir;
    const QString bookPath = dir.filePath("book");
    QProcess build;
    build.start(PW_PWBOOK, {"build", PW_SAMPLE_SOURCE, "-o", bookPath, "--toc", "auto", "--quiet"});
    ASSERT_TRUE(build.waitForFinished(120000) && build.exitCode() == 0) << build.readAllStandardError().toStdString();
    QFile file(bookPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    const std::string path = bookPath.toStdString();
    std::string error;
    const std::unique_ptr<BookArchive> book = BookArchive::Open(path, error);
    ASSERT_NE(book, nullptr) << error;
    // Taken from the good book, so a mutated one is asked for the same files even when its index
    // has lost or renamed them.
    const std::vector<std::string> names = book->FileNames();
    std::string refusal;
    const Reading archiveOriginal = ReadWithArchive(path, names, refusal);
    const Reading coreOriginal = ReadWithCore(bookPath, names, refusal);
    // Both readers write to the same string and leave it alone on success, so one check covers the
    // two.
    ASSERT_TRUE(refusal.empty()) << refusal;
    // The comparisons below mean something only if the unchanged book reads completely.
    ASSERT_TRUE(AllRead(archiveOriginal) && AllRead(coreOriginal));

    // Every structural place of the container.
    std::vector<Mutation> all;
    AddRangeMutations(all, "index size word", good.size() - 4, good.size());
    const qint32 blockSize = qFromLittleEndian<qint32>(good.constData() + good.size() - 4);
    AddRangeMutations(all, "index block", good.size() - 4 - blockSize, good.size() - 4);
    const QByteArray image = DecompressStream(good.mid(good.size() - 4 - blockSize, blockSize));
    // The image is a plain row of records, so adding up their sizes gives where the next one
    // starts.
    std::size_t at = 0;
    qint64 programEnd = good.size();
    for (const container::IndexEntry& entry : container::ParseIndexImage(
             ByteSpan(reinterpret_cast<const std::uint8_t*>(image.constData()), std::size_t(image.size())))) {
        const std::size_t recordSize = container::EntryRecordSize + entry.extraData.size();
        AddRecordMutations(all, entry.name, at, recordSize);
        at += recordSize;
        // An empty entry has no byte to flip, and its last byte flipped would be one outside its
        // range.
        if (entry.size > 0) {
            AddRangeMutations(all, "payload of " + entry.name, entry.offset, qint64(entry.offset) + entry.size);
            programEnd = std::min<qint64>(programEnd, entry.offset);
        }
    }
    // The program runs up to the first payload.
    AddRangeMutations(all, ProgramPlace, 0, programEnd);
    const std::vector<Mutation> ordered = RoundRobin(all);

    QElapsedTimer timer;
    timer.start();
    std::set<std::string> placesDone;
    std::size_t done = 0;
    const QString mutatedPath = dir.filePath("mutated");
    for (const Mutation& mutation : ordered) {
        // Goes on instead of stopping, since a place further down the order may still lack its
        // first mutation.
        if (timer.elapsed() > BudgetMs && placesDone.count(mutation.place))
            continue;
        const QByteArray mutated = mutation.change(good);
        QFile out(mutatedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(mutated) == mutated.size());
        // Closed so that the bytes are in the file before the readers open it by its path.
        out.close();
        const std::string context = mutation.place + ", " + mutation.how;
        // Fresh for each mutation, because the readers do not clear them when they succeed.
        std::string archiveRefusal, coreRefusal;
        const Reading byArchive = ReadWithArchive(mutatedPath.toStdString(), names, archiveRefusal);
        const Reading byCore = ReadWithCore(mutatedPath, names, coreRefusal);
        ExpectNamedErrorOrOriginal(archiveOriginal, byArchive, context + " (format library)");
        ExpectNamedErrorOrOriginal(coreOriginal, byCore, context + " (core)");
        const bool sound = VerifyBook(mutatedPath.toStdString()).Sound();
        // Checked in one direction only: a book called sound must read completely, and the
        // comparisons above then hold it to the original bytes. One called unsound may still have
        // parts that read well.
        if (sound) {
            EXPECT_TRUE(AllRead(byArchive) && AllRead(byCore)) << context << ": verify calls a damaged book sound";
        }
        // Nothing is asked of coreRefusal here, as the core's reader may open such a book.
        if (mutation.place == ProgramPlace) {
            EXPECT_FALSE(sound) << context << ": verify calls a changed program sound";
            EXPECT_FALSE(archiveRefusal.empty()) << context << ": the starters' reader opens a changed program";
        }
        placesDone.insert(mutation.place);
        ++done;
    }
    std::printf("%zu of %zu mutations at %zu places in %.1f s\n", done, ordered.size(), placesDone.size(),
                double(timer.elapsed()) / 1000);
    // A file with content makes two places, its index record and its payload, and the size word,
    // the index block and the program come on top. With 10 files, more than 20 places must have
    // been tried.
    EXPECT_GT(placesDone.size(), 2 * names.size());
}

}  // namespace
