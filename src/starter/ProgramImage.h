// Where the program in front of a book ends, to tell a damaged book from a
// starter that has no book behind it, and the text that marks a starter.
#pragma once

#include <cstddef>
#include <string>

namespace pw {

enum class ProgramShape {
    NotAProgram,
    Alone,  // a program that ends where its headers say (with the icon image the Linux starter ends with)
    Other,  // a program cut short or followed by more bytes: a book, whatever state its container is in
};

// The shape of the file at `path`, an ELF or PE program or not.
ProgramShape ShapeOfProgram(const std::string& path);

// The text every starter carries near its start, by which a file manager
// knows a book (docs/FORMATS.md, "Book file"): in an ELF note within the
// first BookMarkReach bytes, or as the DOS stub's message at BookMarkInStub.
inline constexpr char BookMark[] = "Pagewright book";
inline constexpr std::size_t BookMarkReach = 4096;
inline constexpr std::size_t BookMarkInStub = 78;

// Whether the file at `path` is an ELF or PE program that carries BookMark:
// a starter, or a book made since starters carry it. False for anything
// unreadable.
bool CarriesBookMark(const std::string& path);

}  // namespace pw
