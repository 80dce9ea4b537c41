// Where the program in front of a book ends, to tell a damaged book from a
// starter that has no book behind it.
#pragma once

#include <string>

namespace pw {

enum class ProgramShape {
    NotAProgram,
    Alone,  // a program that ends where its headers say (with the icon image the Linux starter ends with)
    Other,  // a program cut short or followed by more bytes: a book, whatever state its container is in
};

// The shape of the file at `path`, an ELF or PE program or not.
ProgramShape ShapeOfProgram(const std::string& path);

}  // namespace pw
