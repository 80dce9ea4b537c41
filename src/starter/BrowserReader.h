// The browser reader: the book served over HTTP to the desktop's browser, or
// published with --serve.
#pragma once

#include "format/BookArchive.h"
#include "starter/StarterOptions.h"

// Serves `book` until the reader leaves (a few minutes after the last
// request), or until Ctrl+C or SIGTERM. Prints the address on standard
// output. Returns the process exit code: 0 when it ended normally, 2 when
// the address cannot be bound.
int RunBrowserReader(const pw::BookArchive& book, const pw::StarterOptions& options);
