// What the starter was asked for on its command line.
#pragma once

#include <string>

namespace pw {

// Which reader shows the book.
enum class ReaderChoice {
    Automatic,  // the rich viewer where it can run, else the browser reader
    Viewer,  // --viewer
    Browser,  // --browser
};

struct StarterOptions {
    std::string bookPath;  // the book file: the running starter unless one was named
    bool bookNamed = false;  // true when the book was named on the command line
    std::string page;  // --page ENTRY: entry to open first; empty for the start page
    ReaderChoice reader = ReaderChoice::Automatic;
    std::string serve;  // --serve [ADDRESS:]PORT as given; empty when not serving
    std::string render;  // --render FILE.png, for the rich viewer
    bool check = false;  // --check: tell which reader would show the book, then exit
    bool ignoreSignature = false;  // --ignore-signature: open a book whose signature fails
    bool help = false;  // --help
    bool version = false;  // --version
};

}  // namespace pw
