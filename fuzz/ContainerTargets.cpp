// Fuzz targets for the container: its index, the stream codecs, and a whole
// book read the way the viewer reads it.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "InstallValues.h"
#include "compile/SourceTree.h"
#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "container/SettingsImage.h"
#include "container/ShortTextField.h"
#include "container/StreamCodec.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

namespace pw::fuzz {

namespace {

// The samples are enciphered and the inputs deciphered with this one key, so packed seeds get past
// the cipher to the decompressor.
const QByteArray BookKey = install::BookKey;

// The entries as they were written. A name whose bytes were not UTF-8 was
// read with replacement characters, which may not fit a short text again:
// it is cut as the writer cuts it.
bool ReadAsWritten(const QList<TResEntry>& reread, const QList<TResEntry>& written)
{
    // This form of std::equal also fails when the lists differ in length. x is the reread entry
    // and y the written one, so only the written name is cut.
    return std::equal(reread.begin(), reread.end(), written.begin(), written.end(),
                      [](const TResEntry& x, const TResEntry& y) {
                          return x.Name == QString::fromUtf8(Utf8Prefix(y.Name, ShortTextMaxLength))
                                 && x.Offset == y.Offset && x.Size == y.Size && x.ExtraData == y.ExtraData;
                      });
}

// Every listed entry is found by its name under each filter and read.
void ReadEveryEntry(TResFileAccess& access)
{
    // Names may repeat, even in other letter case, so a lookup can answer with a different entry
    // than the listed one. ReadEntry is therefore checked against what FindEntry gave for the same
    // name and filter, not against `listed`.
    const QList<TResEntry> entries = access.Index().Entries();
    for (const TResEntry& listed : entries) {
        for (EntryFilter filter : {EntryFilter::Any, EntryFilter::WithoutExtraData, EntryFilter::WithExtraData}) {
            const TResEntry found = access.Index().FindEntry(listed.Name, filter);
            // A result of size 0 passes without a name check.
            Require(found.Size == 0 || found.Name.compare(listed.Name, Qt::CaseInsensitive) == 0,
                    "FindEntry answers an entry of another name");
            // An Error is an accepted answer to damaged bytes; the loop goes on with the next
            // filter.
            try {
                QByteArray extra;
                const std::optional<QByteArray> payload = access.ReadEntry(listed.Name, &extra, filter);
                Require(!payload || (payload->size() == found.Size && extra == found.ExtraData),
                        "ReadEntry answers another entry than FindEntry");
            } catch (const Error&) {}
        }
    }
}

// An index that was read writes back to an index that reads as the same list.
void CheckIndexRoundTrip(const TResIdxBuilder& index)
{
    // Only the index goes into the new host, without the payloads it refers to, so the lists are
    // compared and no entry is read.
    MemoryHost copy;
    index.WriteIndex(copy);
    TResFileAccess reread(copy);
    Require(reread.LoadIndex() != 0, "a written index does not read back");
    Require(ReadAsWritten(reread.Index().Entries(), index.Entries()), "a written index reads back different");
}

// Takes the function that makes the tree, so each stream is read into a fresh tree with the
// columns of its kind. The temporary tree lives until ReadTreeStream returns.
template <typename NewTree>
void ReadTree(const QByteArray& stream, NewTree newTree)
{
    if (stream.isEmpty())
        return;
    try {
        ReadTreeStream(stream, *newTree());
    } catch (const Error&) {}
}

// The viewer's steps for a packed file: decipher, then decompress.
void DecodePackedFile(const QByteArray& payload)
{
    // The reverse order of PackedFile. Bytes that do not decipher never reach the decompressor.
    QByteArray compressed;
    if (!DecipherStream(payload, compressed, BookKey))
        return;
    try {
        DecompressStream(compressed);
    } catch (const Error&) {}
}

// Fills both trees and uses a non-ASCII author, so that seeds built from it reach the tree readers
// and the text decoding.
TeBookSet2 SampleSettings()
{
    TeBookSet2 settings;
    settings.SourceInfo.SetSourceFolder(QStringLiteral("/home/ann/site"));
    settings.SourceInfo.SetStartFile(QStringLiteral("index.html"));
    settings.SourceInfo.SetCompressLevel(LevelDefault);
    settings.AboutInfo.SetAuthor(QStringLiteral("Ann \u00c9crivain"));
    std::unique_ptr<TreeModel> toc = NewTocTree();
    TreeNode* top = toc->AddChild(nullptr);
    toc->SetCell(top, TocColumn::Toc, QStringLiteral("Contents"));
    toc->SetCell(toc->AddChild(top), TocColumn::ResPath, QStringLiteral("index.html"));
    settings.TocTree = WriteTreeStream(*toc);
    std::unique_ptr<TreeModel> source = NewSourceTree();
    TreeNode* root = source->AddChild(nullptr);
    source->SetCell(root, SourceColumn::Source, QStringLiteral("eBook"));
    TreeNode* page = source->AddChild(root);
    source->SetCell(page, SourceColumn::Source, QStringLiteral("index.html"));
    source->SetCell(page, SourceColumn::Include, true);
    settings.SourceTree = WriteTreeStream(*source);
    return settings;
}

// Compresses first, then enciphers in place; DecodePackedFile undoes the steps from the other end.
QByteArray PackedFile(QByteArrayView plain, int level)
{
    QByteArray payload = CompressStream(plain, level);
    EncipherStream(payload, BookKey);
    return payload;
}

// A book: settings, two packed pages (one searched) and a splash picture.
QByteArray SampleBook()
{
    MemoryHost host;
    WriteProjectImage(host, SampleSettings());
    TResFileAccess access(host);
    // The index is taken off before entries are added and written again by FlushIndex once all are
    // in.
    access.RemoveIndex();
    // Two bytes of extra data mark a packed file for RunBook. The length is given because the
    // first byte is zero, which would otherwise end the string and leave it empty.
    access.AddEntry(PackedFile("<html><title>Home</title>Hello</html>", LevelDefault), "index.html",
                    QByteArray("\0\1", 2));
    access.AddEntry(PackedFile(QByteArray(300, 'x'), LevelNone), "pics/a.txt", QByteArray("\0\0", 2));
    // The splash has no extra data, so RunBook looks it up by name and with the other filter.
    access.AddEntry(PackedFile("BM", LevelFastest), EntrySplash);
    access.FlushIndex();
    return host.TakeBytes();
}

}  // namespace

// Any bytes may come in. A refused index must leave no entries, in which case the entry loop has
// nothing to do; an index that loads must also survive being written and read again.
void RunContainer(QByteArrayView input)
{
    MemoryHost host(input.toByteArray());
    TResFileAccess access(host);
    const qint32 blockSize = access.LoadIndex();
    Require(blockSize != 0 || access.Index().IsEmpty(), "an unreadable index leaves entries behind");
    ReadEveryEntry(access);
    if (blockSize != 0)
        CheckIndexRoundTrip(access.Index());
}

QList<QByteArray> ContainerSeeds()
{
    MemoryHost empty;
    TResFileAccess(empty).FlushIndex();
    // Covers an index behind foreign bytes, two names that differ only in case with extra data on
    // just one of them, an empty payload, a non-ASCII name and a longer run of extra data.
    MemoryHost mixed(QByteArray("host program bytes"));
    TResFileAccess access(mixed);
    access.AddEntry("first", QStringLiteral("Name"));
    access.AddEntry("second, same name in other letters", QStringLiteral("NAME"), "\x01\x02");
    access.AddEntry("", QStringLiteral("empty"));
    access.AddEntry("long extra", QStringLiteral("\u00e9t\u00e9/\u4e2d.html"), QByteArray(40, '\x07'));
    access.FlushIndex();
    return {empty.TakeBytes(), mixed.TakeBytes(), SampleBook()};
}

// Compares the plain bytes and not the compressed ones, since different streams can unpack to the
// same content.
void RunDecompress(QByteArrayView input)
{
    QByteArray plain;
    try {
        plain = DecompressStream(input);
    } catch (const Error&) {
        return;
    }
    Require(DecompressStream(CompressStream(plain, LevelFastest)) == plain, "decompressed bytes do not round-trip");
}

QList<QByteArray> DecompressSeeds()
{
    const QByteArray text = "<html><body>" + QByteArray(200, 'a') + "</body></html>";
    QList<QByteArray> seeds;
    // Each level gets its own length: level 2 takes the first 120 of the 226 bytes.
    for (int level : {LevelNone, LevelFastest, LevelDefault, LevelSmallest})
        seeds.append(CompressStream(text.first(40 * (level + 1)), level));
    seeds.append(CompressStream({}, LevelDefault));
    return seeds;
}

// An input the cipher refuses ends the run. For the others, the plain bytes must encipher and
// decipher back to themselves; the new image is not compared with the input.
void RunDecipher(QByteArrayView input)
{
    QByteArray plain;
    if (!DecipherStream(input, plain, BookKey))
        return;
    Require(plain.size() <= input.size(), "deciphered bytes are longer than their image");
    // EncipherStream changes its argument, so `plain` is kept for the comparison.
    QByteArray image = plain;
    Require(EncipherStream(image, BookKey), "deciphered bytes do not encipher");
    QByteArray again;
    Require(DecipherStream(image, again, BookKey) && again == plain, "deciphered bytes do not round-trip");
}

QList<QByteArray> DecipherSeeds()
{
    QList<QByteArray> seeds;
    // Lengths of 0, 7, 8 and 37 cover empty input, both sides of eight bytes, and a longer text
    // that is no multiple of eight.
    for (const QByteArray& plain :
         {QByteArray(), QByteArray("1234567"), QByteArray("12345678"), QByteArray(37, '\xA5')}) {
        QByteArray image = plain;
        EncipherStream(image, BookKey);
        seeds.append(image);
    }
    return seeds;
}

void RunBook(QByteArrayView input)
{
    MemoryHost host(input.toByteArray());
    TResFileAccess access(host);
    if (access.LoadIndex() == 0)
        return;
    for (const TResEntry& entry : access.Index().Entries()) {
        // Entries that are neither packed nor the splash are passed over here; the settings are
        // loaded separately below.
        const bool packed = entry.ExtraData.size() == 2;
        if (!packed && entry.Name.compare(EntrySplash, Qt::CaseInsensitive) != 0)
            continue;
        try {
            // The filter follows the kind of entry, because the same name may be listed both with
            // and without extra data.
            const auto filter = packed ? EntryFilter::WithExtraData : EntryFilter::WithoutExtraData;
            if (const std::optional<QByteArray> payload = access.ReadEntry(entry.Name, nullptr, filter))
                DecodePackedFile(*payload);
        } catch (const Error&) {}
    }
    TeBookSet2 settings;
    try {
        settings.LoadFromStream(host);
    } catch (const Error&) {
        return;
    }
    // The trees are decoded only to exercise the reader; the comparison below uses their raw
    // streams.
    ReadTree(settings.TocTree, NewTocTree);
    ReadTree(settings.SourceTree, NewSourceTree);

    MemoryHost copy;
    WriteProjectImage(copy, settings);
    TeBookSet2 reread;
    // Outside any try block on purpose of the check: settings that loaded once must load again
    // after writing, so an Error here is not swallowed.
    reread.LoadFromStream(copy);
    Require(reread.SourceInfo == settings.SourceInfo && reread.AboutInfo == settings.AboutInfo
                && reread.MenuOption == settings.MenuOption && reread.ViewerOption == settings.ViewerOption
                && reread.TocTree == settings.TocTree && reread.SourceTree == settings.SourceTree,
            "settings written back read different");
}

// A bare project and a full book; ArchiveSeeds hands out the same two.
QList<QByteArray> BookSeeds()
{
    MemoryHost project;
    WriteProjectImage(project, SampleSettings());
    return {project.TakeBytes(), SampleBook()};
}

}  // namespace pw::fuzz
