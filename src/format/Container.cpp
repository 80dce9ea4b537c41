// The index image: parsing with every length checked, and writing records.
#include "format/Container.h"

#include "format/CaseMapping.h"
#include "format/FormatError.h"
#include "format/ShortText.h"
#include "format/Utf8.h"

namespace pw::container {

namespace {

// `index` counts from 0; the parser passes the number of entries it has finished.
std::string EntryReason(std::size_t index, const char* what)
{
    return "Index entry " + std::to_string(index) + " " + what;
}

}  // namespace

std::int64_t IndexBlockStart(std::int64_t hostSize, std::int32_t blockSize)
{
    // The block lies directly before the size word: a host of 1000 bytes with a block of 100 gives
    // 896, and the word itself is at 996. A negative block size would put the start too far back
    // in the file's tail, so the lower limit of 4 refuses it.
    const std::int64_t start = hostSize - std::int64_t(SizeWordSize) - blockSize;
    if (blockSize < 4 || start < 0)
        throw FormatError("the index size word at offset " + std::to_string(hostSize - 4) + " ("
                          + std::to_string(blockSize) + ") does not fit the data of " + std::to_string(hostSize)
                          + " bytes");
    return start;
}

std::vector<IndexEntry> ParseIndexImage(ByteSpan image)
{
    std::vector<IndexEntry> entries;
    std::size_t at = 0;
    while (at < image.size()) {
        // `at` never passes the image's size, so this subtraction cannot wrap, while adding to
        // `at` might.
        if (image.size() - at < EntryRecordSize)
            throw FormatError(EntryReason(entries.size(), "is cut short"));
        const std::uint8_t* record = image.data() + at;
        IndexEntry entry;
        entry.name = shorttext::Read(record + NameField);
        entry.offset = LoadLittleEndian<std::int32_t>(record + OffsetField);
        entry.size = LoadLittleEndian<std::int32_t>(record + SizeField);
        const std::int32_t extraSize = LoadLittleEndian<std::int32_t>(record + ExtraSizeField);
        const bool hasExtra = LoadLittleEndian<std::int32_t>(record + ExtraMarkerField) != 0;
        at += EntryRecordSize;
        // Must come before the casts to size_t below, where -1 would turn into a huge length.
        // Offset and size are not compared with the host here.
        if (entry.offset < 0 || entry.size < 0 || extraSize < 0)
            throw FormatError(EntryReason(entries.size(), "has a negative field"));
        // The marker alone decides whether extra bytes follow. When it is zero the stored extra
        // size is ignored and the next record starts right after this one.
        if (hasExtra) {
            if (std::size_t(extraSize) > image.size() - at)
                throw FormatError(EntryReason(entries.size(), "claims extra data past the index"));
            entry.extraData.assign(image.begin() + std::ptrdiff_t(at), image.begin() + std::ptrdiff_t(at + extraSize));
            at += std::size_t(extraSize);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void AppendEntryRecord(ByteVector& image, std::string_view name, std::int32_t offset, std::int32_t size,
                       ByteSpan extraData)
{
    // The record pointer is taken after the resize and used up before the insert, since both can
    // move the buffer. For the same reason `extraData` must not point into `image`. Two extra
    // bytes make the image grow by 274.
    const std::size_t at = image.size();
    image.resize(at + EntryRecordSize);
    std::uint8_t* record = image.data() + at;
    shorttext::Write(record + NameField, name);
    StoreLittleEndian(record + OffsetField, offset);
    StoreLittleEndian(record + SizeField, size);
    StoreLittleEndian(record + ExtraSizeField, std::int32_t(extraData.size()));
    StoreLittleEndian(record + ExtraMarkerField, extraData.empty() ? 0 : ExtraMarker);
    image.insert(image.end(), extraData.begin(), extraData.end());
}

// ASCII letters are mapped without the locale, so they compare alike on every system. Without a
// Unicode mapping other characters are copied, and É and é stay different names.
std::string LowerName(std::string_view name)
{
    const bool unicode = MapsAllOfUnicode();
    std::string lower;
    lower.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t start = at;
        const char32_t c = NextCodePoint(name, at);
        // The source bytes are kept to tell a stored U+FFFD, which is EF BF BD, from undecodable
        // bytes reported as that character. Those are copied, so names that differ only in such
        // bytes do not become equal.
        const std::string_view bytes = name.substr(start, at - start);
        if (c < 0x80)
            lower += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        else if (unicode && !(c == ReplacementCharacter && bytes != "\xEF\xBF\xBD"))
            AppendUtf8(LowerCodePoint(c), lower);
        else
            lower += bytes;  // bytes that are no character stay as they are
    }
    return lower;
}

}  // namespace pw::container
