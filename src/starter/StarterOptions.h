// What the starter's command line asks of the reader it starts.
#pragma once

#include <cstdint>
#include <string>

namespace pw {

struct StarterOptions {
  std::string page;          // entry to open first; empty for the book's start page
  bool serve = false;        // --serve: publish the book, no token, no browser
  std::string serveAddress;  // address to bind with --serve; empty for every address
  std::uint16_t servePort = 0;
  bool openBrowser = true;   // open the address in the desktop's browser
};

}  // namespace pw
