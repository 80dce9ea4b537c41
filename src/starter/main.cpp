// The book starter: a thin start over RunStarter, and the note by which a
// file manager knows a book from its first bytes.
#include "starter/ProgramImage.h"
#include "starter/Starter.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// An ELF note (owner "Pagewright", type 1) holding pw::BookMark; the linker
// puts notes right after the program headers, well within BookMarkReach.
// Only a hint: readers still verify the container at the end of the file.
struct BookNote {
    std::uint32_t ownerSize = sizeof("Pagewright");
    std::uint32_t textSize = sizeof(text);
    std::uint32_t type = 1;
    char owner[12] = "Pagewright";
    char text[sizeof(pw::BookMark)] = {};
};
static_assert(sizeof(pw::BookMark) % 4 == 0, "note fields are padded to 4 bytes");

constexpr BookNote MakeBookNote()
{
    BookNote note;
    std::copy(std::begin(pw::BookMark), std::end(pw::BookMark), note.text);
    return note;
}

[[gnu::used, gnu::section(".note.pagewright")]] alignas(4) constexpr BookNote bookNote = MakeBookNote();

}  // namespace

int main(int argc, char* argv[])
{
    return pw::RunStarter(argc, argv);
}
