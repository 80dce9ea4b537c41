// The starter's entry to the browser reader, over the book's stored search.
#include "starter/BrowserReader.h"

#include "format/SearchPartSources.h"
#include "starter/serve/ReaderSession.h"

namespace pw {

int RunBrowserReader(const BookArchive& book, const StarterOptions& options)
{
    return serve::RunReaderSession(book, options, &OpenArchiveSearch);
}

}  // namespace pw
