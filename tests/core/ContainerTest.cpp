// The container: index layout, look-up rules, hostile index images, limits.
#include "Error.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "container/StreamCodec.h"
#include "format/ContainerLayout.h"

#include <QTemporaryFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// Little-endian on every platform, so expected bytes can be compared literally: 3 gives 03 00 00
// 00. The index fields and the closing size word both use this form.
QByteArray Int32Bytes(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// One raw entry record, fields as given.
QByteArray EntryRecord(const QByteArray& name, qint32 offset, qint32 size, qint32 extraSize, qint32 marker)
{
    using namespace container;
    // Zero-filled at full length first, so the bytes behind a short name stay zero. Each replace
    // below swaps equal lengths; a name that overran its field would shift or overwrite the fields
    // behind it.
    QByteArray record(EntryRecordSize, '\0');
    // The name is stored with a length byte in front and no terminator: "a" becomes 01 61.
    record[NameField] = char(name.size());
    record.replace(NameField + 1, name.size(), name);
    record.replace(OffsetField, 4, Int32Bytes(offset));
    record.replace(SizeField, 4, Int32Bytes(size));
    record.replace(ExtraSizeField, 4, Int32Bytes(extraSize));
    record.replace(ExtraMarkerField, 4, Int32Bytes(marker));
    return record;
}

// A host of `prefix` closed by the given index image, compressed as a writer would.
MemoryHost HostWithIndexImage(const QByteArray& prefix, const QByteArray& indexImage)
{
    const QByteArray block = CompressStream(indexImage, LevelSmallest);
    // The size word counts the compressed block alone, not its own four bytes. A reader starts at
    // the host's end and steps back over the word, then over the block.
    return MemoryHost(prefix + block + Int32Bytes(qint32(block.size())));
}

MemoryHost ContainerOf(const QList<std::pair<QString, QByteArray>>& entries, const QByteArray& prefix = {})
{
    MemoryHost host(prefix);
    TResFileAccess access(host);
    for (const auto& [name, payload] : entries)
        access.AddEntry(payload, name);
    // AddEntry alone leaves no index in the host; this call writes it behind the payloads, even
    // when there are no entries.
    access.FlushIndex();
    return host;
}

}  // namespace

TEST(Container, EmptyContainerIsTheCompressedEmptyImageAndItsSize)
{
    MemoryHost host = ContainerOf({});
    const QByteArray block = CompressStream({}, LevelSmallest);
    EXPECT_EQ(host.Bytes(), block + Int32Bytes(qint32(block.size())));
    // A compressed block itself ends in the plain length, here 0, so the host closes with two
    // words: that length, then the block size.
    EXPECT_EQ(block.right(4), Int32Bytes(0));

    TResFileAccess reader(host);
    // The result is the block's size without the size word. It is positive even for an empty
    // container, which keeps that apart from 0, the answer for an unreadable index.
    EXPECT_EQ(reader.LoadIndex(), block.size());
    EXPECT_FALSE(reader.ReadEntry("SourceInfo"));
}

TEST(Container, PayloadsSitAtAbsoluteOffsetsBehindTheHostData)
{
    MemoryHost host = ContainerOf({{"a", "first"}, {"b", "second"}}, "PROGRAM");
    TResFileAccess reader(host);
    ASSERT_GT(reader.LoadIndex(), 0);
    const auto& entries = reader.Index().Entries();
    ASSERT_EQ(entries.size(), 2);
    // Offsets count from the start of the host, not of the payloads: "PROGRAM" fills 0 to 6,
    // "first" starts at 7, and "second" at 7 + 5 = 12.
    EXPECT_EQ(entries[0].Offset, 7);
    EXPECT_EQ(entries[1].Offset, 12);
    EXPECT_EQ(entries[1].Size, 6);
    EXPECT_EQ(host.Bytes().mid(7, 11), "firstsecond");

    // Moved to another position, the offsets point at the wrong bytes.
    MemoryHost moved(host.Bytes().mid(7));
    TResFileAccess movedReader(moved);
    // The index is found from the end and still says offset 7, but "first" now lies at 0. A read
    // that answers nothing passes as well, through the empty default.
    EXPECT_NE(movedReader.ReadEntry("a").value_or(QByteArray()), "first");
}

TEST(Container, LookUpIgnoresCaseAndAnswersTheFirstMatch)
{
    // Order of adding decides between names that differ only in case: "index.htm" finds "one",
    // although the second entry matches it letter for letter.
    MemoryHost host = ContainerOf({{"Index.HTM", "one"}, {"index.htm", "two"}, {"Ärger.htm", "three"}});
    TResFileAccess reader(host);
    for (const char* name : {"index.htm", "INDEX.HTM", "Index.htm"})
        EXPECT_EQ(reader.ReadEntry(name), QByteArray("one")) << name;
    EXPECT_EQ(reader.ReadEntry(QStringLiteral("ärger.HTM")), QByteArray("three"));
    EXPECT_FALSE(reader.ReadEntry("index"));
}

TEST(Container, NamesAreCutTo255BytesOnACharacterBoundary)
{
    const QString longName(300, 'n');
    const QString wideName = QString(127, 'x') + QString(50, QChar(0x4e2d));  // 127 + 3 * 50 bytes
    MemoryHost host = ContainerOf({{longName, "long"}, {wideName, "wide"}});
    TResFileAccess reader(host);
    // The look-up doesn't shorten the name it is given, so the 300-byte name misses the entry
    // stored under its first 255 bytes.
    EXPECT_FALSE(reader.ReadEntry(longName));
    EXPECT_EQ(reader.ReadEntry(longName.left(255)), QByteArray("long"));
    // 255 - 127 leaves 128 bytes, room for 42 characters of three bytes (126). The name ends at
    // 253 bytes rather than splitting the 43rd character.
    EXPECT_EQ(reader.Index().Entries()[1].Name, QString(127, 'x') + QString(42, QChar(0x4e2d)));
}

TEST(Container, EmptyPayloadReadsAsMissingAndLeavesExtraDataAlone)
{
    // The braces matter: with QByteArray() in their place the line would declare a function, not a
    // host.
    MemoryHost host(QByteArray{});
    {
        TResFileAccess writer(host);
        // The explicit length keeps the leading zero byte; without it the literal would end there
        // and give no extra data.
        writer.AddEntry({}, "empty", QByteArray("\x00\x01", 2));
        writer.AddEntry("data", "full", QByteArray("\x00\x01", 2));
        writer.FlushIndex();
    }
    TResFileAccess reader(host);
    QByteArray extra = "untouched";
    EXPECT_FALSE(reader.ReadEntry("empty", &extra));
    EXPECT_EQ(extra, "untouched");
    EXPECT_EQ(reader.ReadEntry("full", &extra), QByteArray("data"));
    EXPECT_EQ(extra, QByteArray("\x00\x01", 2));
    EXPECT_EQ(reader.Index().Entries()[0].Size, 0);
}

TEST(Container, AppendEntryKeepsTheOldEntriesInOrderAndAddsOneLast)
{
    MemoryHost host = ContainerOf({{"one", "1"}, {"two", "22"}, {"three", "333"}}, "EXE");
    {
        TResFileAccess access(host);
        // No FlushIndex follows: AppendEntry reads the existing index and writes the extended one
        // itself, unlike AddEntry.
        access.AppendEntry("splash", "Splash");
    }
    TResFileAccess reader(host);
    ASSERT_GT(reader.LoadIndex(), 0);
    QStringList names;
    for (const TResEntry& entry : reader.Index().Entries())
        names << entry.Name;
    EXPECT_EQ(names, QStringList({"one", "two", "three", "Splash"}));
    EXPECT_EQ(reader.ReadEntry("three"), QByteArray("333"));
    EXPECT_EQ(reader.ReadEntry("splash"), QByteArray("splash"));
}

TEST(Container, ExtraDataTravelsWithItsMarker)
{
    MemoryHost host(QByteArray{});
    {
        TResFileAccess writer(host);
        writer.AddEntry("page", "a.htm", QByteArray("\x00\x01", 2));
        writer.AddEntry("page", "b.htm");
        writer.FlushIndex();
    }
    using namespace container;
    const qsizetype payloads = 8;  // "page" twice
    // Cuts out the index block alone: the payloads lie before it, the size word behind it.
    const QByteArray image = DecompressStream(host.Bytes().mid(payloads, host.Size() - payloads - SizeWordSize));
    ASSERT_EQ(image.size(), 2 * ResEntrySize + 2);
    EXPECT_EQ(image.mid(ExtraSizeField, 4), Int32Bytes(2));
    EXPECT_NE(image.mid(ExtraMarkerField, 4), Int32Bytes(0));
    EXPECT_EQ(image.mid(EntryRecordSize, 2), QByteArray("\x00\x01", 2));
    const qsizetype second = EntryRecordSize + 2;  // after the first record's extra data
    // Eight bytes cover the extra size and the four bytes after it, all zero for an entry without
    // extra data.
    EXPECT_EQ(image.mid(second + ExtraSizeField, 8), QByteArray(8, '\0'));
}

// Hosts whose end does not describe a readable index: LoadIndex answers 0,
// the index stays empty and every read answers nothing.
TEST(Container, UnreadableIndexesLoadAsNothing)
{
    const QByteArray goodImage = EntryRecord("a", 0, 1, 0, 0);
    const QByteArray block = CompressStream(goodImage, LevelSmallest);
    // The case, its host, and the reason LoadFailure must give.
    struct Case {
        const char* what;
        MemoryHost host;
        const char* reason;
    };
    // Each host breaks one rule. The bare program has 22 bytes, so its last four, "data", are
    // taken as a size far beyond the host. Its literal is split because \x7f would otherwise
    // swallow the E as another hex digit. Entries count from 0, so "tail" behind one good record
    // is a cut-short entry 1.
    Case cases[] = {
        {"shorter than the size word", MemoryHost(QByteArray("abc")), "3 bytes hold no index size word"},
        {"a bare program",
         MemoryHost(QByteArray("\x7f"
                               "ELF and code and data")),
         "index size word at offset 18"},
        {"size word larger than the host", MemoryHost(block + Int32Bytes(qint32(block.size() + 1))), "index size word"},
        {"negative size word", MemoryHost(block + Int32Bytes(-1)), "(-1)"},
        {"size word too small for a block", MemoryHost(QByteArray(8, 'x') + Int32Bytes(3)), "(3)"},
        {"block that is not zlib", MemoryHost(QByteArray(20, 'x') + Int32Bytes(20)),
         "index block at offset 0 (20 bytes)"},
        {"image not a whole entry", HostWithIndexImage("a", goodImage + "tail"), "Index entry 1 is cut short"},
        {"extra data past the image", HostWithIndexImage("a", EntryRecord("a", 0, 1, 5, 1) + "xy"), "extra data"},
        {"negative size", HostWithIndexImage("a", EntryRecord("a", 0, -1, 0, 0)), "negative field"},
        {"negative offset", HostWithIndexImage("a", EntryRecord("a", -5, 1, 0, 0)), "negative field"},
        {"negative extra size", HostWithIndexImage("a", EntryRecord("a", 0, 1, -2, 1)), "negative field"},
    };
    for (Case& c : cases) {
        TResFileAccess reader(c.host);
        EXPECT_EQ(reader.LoadIndex(), 0) << c.what;
        // Matching the reason shows that the intended check refused the host, not an earlier one.
        EXPECT_TRUE(reader.LoadFailure().contains(c.reason)) << c.what << ": " << reader.LoadFailure().toStdString();
        // Entries parsed before the fault must not remain: in the "tail" case entry 0 is sound,
        // yet the index ends up empty.
        EXPECT_TRUE(reader.Index().IsEmpty()) << c.what;
        EXPECT_FALSE(reader.ReadEntry("a")) << c.what;
    }
}

TEST(Container, PayloadPastTheHostEndIsAnErrorNotForeignBytes)
{
    // The index loads despite the oversized entry, since the payload range is checked on reading.
    // Entry "b" covers bytes 1 and 2 and stays readable.
    MemoryHost host = HostWithIndexImage("abc", EntryRecord("a", 1, 100, 0, 0) + EntryRecord("b", 1, 2, 0, 0));
    TResFileAccess reader(host);
    EXPECT_THROW(reader.ReadEntry("a"), Error);
    EXPECT_EQ(reader.ReadEntry("b"), QByteArray("bc"));
}

TEST(Container, RemoveIndexRefusesAHostWithoutIndexAndLeavesItWhole)
{
    MemoryHost host(QByteArray("program bytes, no container"));
    TResFileAccess access(host);
    // RemoveIndex throws where LoadIndex would answer 0, and must do so before it truncates
    // anything.
    EXPECT_THROW(access.RemoveIndex(), Error);
    EXPECT_EQ(host.Bytes(), "program bytes, no container");
}

// A host that pretends to be nearly 2 GiB long, to test the offset limit
// without the memory.
class NearlyFullHost final : public HostStream {
public:
    qint64 Size() const override { return m_size; }
    // Adding an entry must get by without reading the host, or the first AddEntry of the test
    // would throw.
    QByteArray Read(qint64, qint64) override { throw Error("not readable"); }
    void Append(QByteArrayView bytes) override { m_size += bytes.size(); }
    void Truncate(qint64 length) override { m_size = length; }

private:
    // 2147483647 is the largest qint32, the type of the offset field; this leaves room for 100
    // bytes.
    qint64 m_size = 2147483647LL - 100;
};

TEST(Container, RefusesToPassTheTwoGigabyteLimit)
{
    NearlyFullHost host;
    TResFileAccess access(host);
    access.AddEntry(QByteArray(90, 'x'), "fits");
    EXPECT_THROW(access.AddEntry(QByteArray(11, 'x'), "too much"), Error);
    // 90 of the 100 bytes are taken, so 11 more pass the limit by one. The unchanged size shows
    // that the check comes before the append.
    EXPECT_EQ(host.Size(), 2147483647LL - 10);
    EXPECT_THROW(access.FlushIndex(), Error);  // the index block would not fit either
}

TEST(Container, WorksOverAFileHost)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("PROGRAM");
    FileHost host(file);
    {
        TResFileAccess writer(host);
        writer.AddEntry("payload", "name");
        writer.FlushIndex();
    }
    {
        // A fresh access knows nothing of the first entry, so it has to pick it up from the file
        // before writing the new index.
        TResFileAccess appender(host);
        appender.AppendEntry("more", "other");
    }
    TResFileAccess reader(host);
    EXPECT_EQ(reader.ReadEntry("NAME"), QByteArray("payload"));
    EXPECT_EQ(reader.ReadEntry("other"), QByteArray("more"));
    EXPECT_EQ(reader.Index().Entries().size(), 2);
}

// A packed file named like a settings entry stays apart from it: packed files
// carry extra data, settings entries none.
TEST(Container, FilterTellsPackedFilesFromSettingsOfTheSameName)
{
    MemoryHost host(QByteArray{});
    {
        TResFileAccess writer(host);
        // Two zero bytes still count as extra data: their presence decides, not their value.
        writer.AddEntry("page", "splash", QByteArray("\x00\x00", 2));
        writer.AddEntry("picture", "Splash");
        writer.FlushIndex();
    }
    TResFileAccess reader(host);
    EXPECT_EQ(reader.ReadEntry("Splash"), QByteArray("page"));
    // The filter works during the search: the first match, "splash", is passed over and the
    // look-up goes on to the second.
    EXPECT_EQ(reader.ReadEntry("Splash", nullptr, EntryFilter::WithoutExtraData), QByteArray("picture"));
    EXPECT_EQ(reader.ReadEntry("SPLASH", nullptr, EntryFilter::WithExtraData), QByteArray("page"));
    EXPECT_FALSE(reader.ReadEntry("picture", nullptr, EntryFilter::WithExtraData));
}
