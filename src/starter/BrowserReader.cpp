// The browser reader until it is built: names the book and says so.
#include "starter/BrowserReader.h"

#include <cstdio>

namespace pw {

int RunBrowserReader(const BookArchive& book, const StarterOptions&)
{
    std::printf("%s\n", book.Settings().title.c_str());
    std::fprintf(stderr, "the browser reader is not built\n");
    return 2;
}

}  // namespace pw
