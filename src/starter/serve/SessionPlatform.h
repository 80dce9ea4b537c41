// What a reader session asks of the system: POSIX signals and limits here
// (SessionPlatform.cpp), Windows' console events in windows/.
#pragma once

#include <cstddef>
#include <string>

namespace pw::serve {

class HttpServer;

// Lets an interrupt or termination request stop `server`, and keeps a
// closed client from ending the process.
void StopServerOnInterrupt(HttpServer* server);

// Many readers need many descriptors: takes what the system allows.
void RaiseFileLimit();

// Fills `bytes` from the system's random source; false when it fails.
bool RandomBytes(unsigned char* bytes, std::size_t length);

// Whether standard output is a terminal someone reads.
bool OutputIsTerminal();

// Tells whoever started the book why it cannot be read: on standard error
// and, with no terminal to show it, where the desktop shows it (a
// notification through notify-send; on Windows without a console, a message
// box in place of standard error).
void Complain(const std::string& text);

}  // namespace pw::serve
