// The starter's entry to the browser reader, over the book's stored search.
#include "starter/BrowserReader.h"

#include "starter/ReaderSession.h"

int RunBrowserReader(const pw::BookArchive& book, const pw::StarterOptions& options)
{
  return pw::serve::RunReaderSession(book, options, &pw::BookSearch::Load);
}
