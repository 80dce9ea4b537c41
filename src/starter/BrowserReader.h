// The browser reader: the book served over HTTP and shown in a web browser.
#pragma once

#include "format/BookArchive.h"
#include "starter/StarterOptions.h"

namespace pw {

// Shows `book` in the browser (or, with options.serve set, serves it to other
// machines) and answers the process's exit code once serving ends. Runs on
// the calling thread; `book` outlives the call.
int RunBrowserReader(const BookArchive& book, const StarterOptions& options);

}  // namespace pw
