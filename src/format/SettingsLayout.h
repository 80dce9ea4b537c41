// Sizes and field offsets of the five settings records. See docs/FORMATS.md,
// "Settings records".
#pragma once

#include <cstddef>

namespace pw::settings {

namespace SourceInfo {
inline constexpr std::size_t Size = 771;
inline constexpr std::size_t SourceFolder = 0;  // short texts
inline constexpr std::size_t StartFile = 256;
inline constexpr std::size_t OutputFile = 512;
inline constexpr std::size_t CompressLevel = 768;  // byte 0..3
inline constexpr std::size_t ShowToc = 769;  // flags
inline constexpr std::size_t EnableToc = 770;
}  // namespace SourceInfo

namespace AboutInfo {
inline constexpr std::size_t Size = 11536;
inline constexpr std::size_t Author = 0;  // short texts
inline constexpr std::size_t BookId = 256;
inline constexpr std::size_t HomePage = 512;
inline constexpr std::size_t EMail = 768;
inline constexpr std::size_t Copyright = 1024;
inline constexpr std::size_t Misc = 1280;  // UTF-16LE, zero-terminated
inline constexpr std::size_t MiscMaxUnits = 5119;
inline constexpr std::size_t MiscUnits = MiscMaxUnits + 2;  // with the terminator and one spare unit
inline constexpr std::size_t BuildTime = 11528;  // Double, days since 1899-12-30
}  // namespace AboutInfo

namespace ViewerOption {
inline constexpr std::size_t Size = 792;
inline constexpr std::size_t Title = 0;  // short texts
inline constexpr std::size_t IconFile = 256;
inline constexpr std::size_t SplashFile = 512;
inline constexpr std::size_t PosX = 768;  // Int32s
inline constexpr std::size_t PosY = 772;
inline constexpr std::size_t WinHeight = 776;
inline constexpr std::size_t WinWidth = 780;
inline constexpr std::size_t FullScreen = 784;  // flags
inline constexpr std::size_t ScreenCenter = 785;
inline constexpr std::size_t DefaultSize = 786;
inline constexpr std::size_t DefaultPos = 787;
inline constexpr std::size_t NoTitle = 788;
inline constexpr std::size_t NoIcon = 789;
inline constexpr std::size_t NoSplash = 790;
}  // namespace ViewerOption

namespace MenuOption {
inline constexpr std::size_t Size = 4;
inline constexpr std::size_t Always1 = 0;  // byte 0 is always 1
inline constexpr std::size_t Print = 1;  // flags
inline constexpr std::size_t Copy = 2;
inline constexpr std::size_t ViewSource = 3;
}  // namespace MenuOption

namespace GlobalInfo {
inline constexpr std::size_t Size = 16;
inline constexpr std::size_t ProgramVersion = 0;  // Double
inline constexpr std::size_t Always1 = 8;  // byte, always 1
}  // namespace GlobalInfo

}  // namespace pw::settings
