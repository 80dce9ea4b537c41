// What a reader session asks of the system: POSIX signals and limits here
// (SessionPlatform.cpp), Windows' console events in windows/.
#pragma once

#include <cstddef>

namespace pw::serve {

class HttpServer;

// Lets an interrupt or termination request stop `server`, and keeps a
// closed client from ending the process. `reapChildren`: started programs
// (the browser launcher) are never waited for.
void StopServerOnInterrupt(HttpServer* server, bool reapChildren);

// Many readers need many descriptors: takes what the system allows.
void RaiseFileLimit();

// Fills `bytes` from the system's random source; false when it fails.
bool RandomBytes(unsigned char* bytes, std::size_t length);

// Whether standard output or error is a terminal someone reads.
bool OutputIsTerminal();
bool ErrorIsTerminal();

}  // namespace pw::serve
