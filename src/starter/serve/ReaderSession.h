// One run of the browser reader: the server, its address, the browser and
// the signals that end it.
#pragma once

#include "starter/serve/BookServer.h"
#include "starter/serve/ReaderPresence.h"
#include "starter/StarterOptions.h"

namespace pw::serve {

// Serves `book` as `options` ask until the reader leaves (as `times` say),
// closes the book, or a signal ends it: the shell on one port, the pages on
// the next. Returns 0; 1 when the --serve address is not one; 2 when it
// cannot be bound, no random token can be drawn, or no browser starts and no
// terminal shows the address.
int RunReaderSession(const BookArchive& book, const StarterOptions& options, SearchLoader loadSearch,
                     const ReaderTimes& times = {});

// Reads "[ADDRESS:]PORT" (an IPv6 address in brackets). Without an address
// the book is served on every address. False with `error` when malformed.
bool ParseServeAddress(const std::string& text, std::string& address, std::uint16_t& port, std::string& error);

// The shell's port for the book `bookId` at the `attempt`th try (the
// pages' port is the next one): the same at every start.
std::uint16_t StableShellPort(const std::string& bookId, int attempt);

// 32 hexadecimal digits from the kernel's random source; empty when it fails.
std::string RandomToken();

}  // namespace pw::serve
