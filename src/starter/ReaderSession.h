// One run of the browser reader: the server, its address, the browser and
// the signals that end it.
#pragma once

#include "starter/BookServer.h"
#include "starter/StarterOptions.h"

namespace pw::serve {

// Serves `book` as `options` ask until the reader leaves or a signal ends
// it. Returns 0, or 2 when the address cannot be bound or no random token
// can be drawn.
int RunReaderSession(const BookArchive& book, const StarterOptions& options, SearchLoader loadSearch);

// 32 hexadecimal digits from the kernel's random source; empty when it fails.
std::string RandomToken();

}  // namespace pw::serve
