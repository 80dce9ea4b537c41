// The five settings records, each described once: size, and per field its
// name (the name in docs/FORMATS.md, "Settings records", and the JSON key),
// offset and type. The readers and writers of both layers, the JSON of
// `pwbook info` and the browser reader's /info, `pwbook build --allow` and
// the window's switches all take their shape from here.
#pragma once

#include <cstddef>
#include <string_view>

namespace pw::settings {

enum class FieldType {
    ShortText,  // 256 bytes, see ShortText.h
    Byte,
    Flag,  // one byte, 0 or 1
    Int32,  // little-endian
    DateTime,  // Double, days since 1899-12-30
    Utf16Text,  // UTF-16LE, zero-terminated (AboutInfo's Misc)
};

struct Field {
    std::string_view name;
    std::size_t offset;
    FieldType type;
    // For UTF-16 text, the code units it holds: its longest text, a zero
    // terminator and any spare units.
    std::size_t units = 0;
    // For a reader's switch, the word `pwbook build --allow` turns it on with.
    std::string_view allowWord = {};
};

namespace SourceInfo {
inline constexpr std::string_view Name = "SourceInfo";
inline constexpr std::size_t Size = 771;
inline constexpr Field SourceFolder{.name = "SourceFolder", .offset = 0, .type = FieldType::ShortText};
// Entry name of the page the book opens with.
inline constexpr Field StartFile{.name = "StartFile", .offset = 256, .type = FieldType::ShortText};
inline constexpr Field OutputFile{.name = "OutputFile", .offset = 512, .type = FieldType::ShortText};
inline constexpr Field CompressLevel{.name = "CompressLevel", .offset = 768, .type = FieldType::Byte};  // 0..3
inline constexpr Field ShowToc{.name = "ShowToc", .offset = 769, .type = FieldType::Flag};
inline constexpr Field EnableToc{.name = "EnableToc", .offset = 770, .type = FieldType::Flag};
inline constexpr Field Fields[] = {SourceFolder, StartFile, OutputFile, CompressLevel, ShowToc, EnableToc};
}  // namespace SourceInfo

namespace AboutInfo {
inline constexpr std::string_view Name = "AboutInfo";
inline constexpr std::size_t Size = 11536;
inline constexpr Field Author{.name = "Author", .offset = 0, .type = FieldType::ShortText};
inline constexpr Field BookId{.name = "BookId", .offset = 256, .type = FieldType::ShortText};
inline constexpr Field HomePage{.name = "HomePage", .offset = 512, .type = FieldType::ShortText};
inline constexpr Field EMail{.name = "EMail", .offset = 768, .type = FieldType::ShortText};
inline constexpr Field Copyright{.name = "Copyright", .offset = 1024, .type = FieldType::ShortText};
inline constexpr std::size_t MiscMaxUnits = 5119;
inline constexpr Field Misc{.name = "Misc", .offset = 1280, .type = FieldType::Utf16Text, .units = MiscMaxUnits + 2};
inline constexpr Field BuildTime{.name = "BuildTime", .offset = 11528, .type = FieldType::DateTime};
inline constexpr Field Fields[] = {Author, BookId, HomePage, EMail, Copyright, Misc, BuildTime};
}  // namespace AboutInfo

namespace ViewerOption {
inline constexpr std::string_view Name = "ViewerOption";
inline constexpr std::size_t Size = 792;
inline constexpr Field Title{.name = "Title", .offset = 0, .type = FieldType::ShortText};
inline constexpr Field IconFile{.name = "IconFile", .offset = 256, .type = FieldType::ShortText};
inline constexpr Field SplashFile{.name = "SplashFile", .offset = 512, .type = FieldType::ShortText};
inline constexpr Field PosX{.name = "PosX", .offset = 768, .type = FieldType::Int32};
inline constexpr Field PosY{.name = "PosY", .offset = 772, .type = FieldType::Int32};
inline constexpr Field WinHeight{.name = "WinHeight", .offset = 776, .type = FieldType::Int32};
inline constexpr Field WinWidth{.name = "WinWidth", .offset = 780, .type = FieldType::Int32};
inline constexpr Field FullScreen{.name = "FullScreen", .offset = 784, .type = FieldType::Flag};
inline constexpr Field ScreenCenter{.name = "ScreenCenter", .offset = 785, .type = FieldType::Flag};
inline constexpr Field DefaultSize{.name = "DefaultSize", .offset = 786, .type = FieldType::Flag};
inline constexpr Field DefaultPos{.name = "DefaultPos", .offset = 787, .type = FieldType::Flag};
// The page's title is shown instead of Title.
inline constexpr Field NoTitle{.name = "NoTitle", .offset = 788, .type = FieldType::Flag};
inline constexpr Field NoIcon{.name = "NoIcon", .offset = 789, .type = FieldType::Flag};
inline constexpr Field NoSplash{.name = "NoSplash", .offset = 790, .type = FieldType::Flag};
inline constexpr Field Fields[] = {Title,      IconFile,     SplashFile,  PosX,       WinHeight, WinWidth, PosY,
                                   FullScreen, ScreenCenter, DefaultSize, DefaultPos, NoTitle,   NoIcon,   NoSplash};
}  // namespace ViewerOption

// The reader's switches: each a flag the window and the browser reader obey.
namespace MenuOption {
inline constexpr std::string_view Name = "MenuOption";
inline constexpr std::size_t Size = 4;
inline constexpr std::size_t Always1 = 0;  // byte 0 is always 1
inline constexpr Field Print{.name = "Print", .offset = 1, .type = FieldType::Flag, .allowWord = "print"};
inline constexpr Field Copy{.name = "Copy", .offset = 2, .type = FieldType::Flag, .allowWord = "copy"};
inline constexpr Field ViewSource{.name = "ViewSource", .offset = 3, .type = FieldType::Flag, .allowWord = "source"};
inline constexpr Field Fields[] = {Print, Copy, ViewSource};
}  // namespace MenuOption

// The authoring program's version; no setting, so no fields to show.
namespace GlobalInfo {
inline constexpr std::size_t Size = 16;
inline constexpr std::size_t ProgramVersion = 0;  // Double
inline constexpr std::size_t Always1 = 8;  // byte, always 1
}  // namespace GlobalInfo

}  // namespace pw::settings
