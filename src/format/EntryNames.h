// Names of the container entries that are not packed files. They are stored
// without extra data, which tells them from packed files of the same name.
// See docs/FORMATS.md, "Book file".
#pragma once

#include <string_view>

namespace pw::entry {

inline constexpr std::string_view SourceInfo = "SourceInfo";
inline constexpr std::string_view SourceTree = "SourceTree";
inline constexpr std::string_view TocTree = "TOCTree";
inline constexpr std::string_view AboutInfo = "AboutInfo";
inline constexpr std::string_view MenuOption = "MenuOption";
inline constexpr std::string_view ViewerOption = "ViewerOption";
inline constexpr std::string_view Splash = "Splash";
inline constexpr std::string_view Global = "Global";
// The rich viewer program a starter in front of the book runs: the compressed
// image of its bytes.
inline constexpr std::string_view Viewer = "Viewer";
// The system the book is made for: "windows"; a project without it is for Linux.
inline constexpr std::string_view Platform = "Platform";
// The SHA-256 of the program in front of the container (format/BookDigest.h).
inline constexpr std::string_view ProgramDigest = "ProgramDigest";
// The SHA-256 of every entry before it (format/BookDigest.h).
inline constexpr std::string_view BookDigest = "BookDigest";
// The author's signature of the book digest (format/BookSignature.h).
inline constexpr std::string_view BookSignature = "BookSignature";
// How "Auto TOC" orders the contents: "links"; a project without it orders
// them by folders.
inline constexpr std::string_view ContentsOrder = "ContentsOrder";
// Projects only: the path of the secret key file books are signed with.
inline constexpr std::string_view SigningKey = "SigningKey";

}  // namespace pw::entry
