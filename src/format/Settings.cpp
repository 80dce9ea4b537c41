// The settings records and the table of contents as a reader sees them.
#include "format/Settings.h"

#include "format/EntryNames.h"
#include "format/FormatError.h"
#include "format/SettingsLayout.h"
#include "format/ShortText.h"
#include "format/TreeStream.h"
#include "format/Utf8.h"

#include <functional>

namespace pw::settings {

namespace {

// The length must match exactly, since the fields are then read at fixed offsets without further
// bounds checks.
void CheckLength(ByteSpan bytes, std::size_t size, std::string_view entryName)
{
    if (bytes.size() != size)
        throw FormatError("The entry \"" + std::string(entryName) + "\" holds " + std::to_string(bytes.size())
                          + " bytes instead of " + std::to_string(size));
}

// Copies the text, so the result does not depend on the record's bytes. The field's 256 bytes must
// lie within the record.
std::string Text(ByteSpan record, const Field& field)
{
    return std::string(shorttext::Read(record.data() + field.offset));
}

bool Flag(ByteSpan record, const Field& field)
{
    // A byte other than 0 counts as set, not just 1.
    return record[field.offset] != 0;
}

// Little-endian UTF-16 code units up to the first zero unit as UTF-8;
// unpaired surrogates become U+FFFD.
std::string FromUtf16Le(ByteSpan units)
{
    std::string out;
    // Whole units only; an odd last byte is ignored.
    const std::size_t count = units.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = LoadLittleEndian<char16_t>(units.data() + 2 * i);
        if (unit == 0)
            break;
        char32_t c = unit;
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const char16_t low = LoadLittleEndian<char16_t>(units.data() + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
                // Skips the low half just used. Without a low half nothing is skipped, and the
                // next unit is read on its own.
                ++i;
            }
        }
        // After pairing, a value still in the surrogate range stood alone.
        AppendUtf8(c >= 0xD800 && c <= 0xDFFF ? ReplacementCharacter : c, out);
    }
    return out;
}

}  // namespace

BookSettings Decode(ByteSpan sourceInfo, ByteSpan aboutInfo, ByteSpan menuOption, ByteSpan viewerOption)
{
    // All four lengths are checked before the first field is read, so a wrong one throws before
    // any setting is decoded.
    CheckLength(sourceInfo, SourceInfo::Size, entry::SourceInfo);
    CheckLength(aboutInfo, AboutInfo::Size, entry::AboutInfo);
    CheckLength(menuOption, MenuOption::Size, entry::MenuOption);
    CheckLength(viewerOption, ViewerOption::Size, entry::ViewerOption);
    BookSettings settings;
    // With NoTitle set, the stored title is ignored and `settings.title` keeps its initial value.
    if (!Flag(viewerOption, ViewerOption::NoTitle))
        settings.title = Text(viewerOption, ViewerOption::Title);
    settings.startFile = Text(sourceInfo, SourceInfo::StartFile);
    settings.showToc = Flag(sourceInfo, SourceInfo::ShowToc);
    settings.enableToc = Flag(sourceInfo, SourceInfo::EnableToc);
    // Driven by the layout's table, so a switch added to MenuOption::Fields is decoded here under
    // its name.
    for (const Field& readerSwitch : MenuOption::Fields)
        settings.switches[std::string(readerSwitch.name)] = Flag(menuOption, readerSwitch);
    settings.author = Text(aboutInfo, AboutInfo::Author);
    settings.bookId = Text(aboutInfo, AboutInfo::BookId);
    settings.homePage = Text(aboutInfo, AboutInfo::HomePage);
    settings.email = Text(aboutInfo, AboutInfo::EMail);
    settings.copyright = Text(aboutInfo, AboutInfo::Copyright);
    // `units` counts 16-bit units, hence the factor 2: 5121 units are 10242 bytes from offset
    // 1280, ending before BuildTime at 11528.
    settings.misc = FromUtf16Le(aboutInfo.subspan(AboutInfo::Misc.offset, 2 * AboutInfo::Misc.units));
    settings.buildTime = LoadLittleEndian<double>(aboutInfo.data() + AboutInfo::BuildTime.offset);
    return settings;
}

std::vector<BookTocNode> DecodeToc(ByteSpan tocTree)
{
    if (tocTree.empty())
        return {};
    // The order here fixes the cells below: 0 is the title, 1 the path.
    constexpr std::string_view columns[] = {tree::TocTitleColumn, tree::TocPathColumn};
    const tree::Tree stream = tree::ReadStream(tocTree, columns);
    // Lists each node's children by index, so the tree is built without searching the nodes again
    // for each parent.
    std::vector<std::vector<std::size_t>> children(stream.nodes.size());
    std::vector<std::size_t> topLevel;
    // A negative parent marks a top-level node. Indices are added in rising order, so siblings
    // keep the order of the stream.
    for (std::size_t i = 0; i < stream.nodes.size(); ++i)
        (stream.nodes[i].parent < 0 ? topLevel : children[std::size_t(stream.nodes[i].parent)]).push_back(i);
    // Depth is bounded by the stream's level limit.
    std::function<BookTocNode(std::size_t)> build = [&](std::size_t i) {
        BookTocNode node{stream.nodes[i].cells[0].text, stream.nodes[i].cells[1].text, {}};
        for (std::size_t child : children[i])
            node.children.push_back(build(child));
        return node;
    };
    std::vector<BookTocNode> toc;
    for (std::size_t i : topLevel)
        toc.push_back(build(i));
    return toc;
}

}  // namespace pw::settings
