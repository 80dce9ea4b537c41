// The --serve argument: where a published book is bound.
#include "starter/serve/ReaderSession.h"

#include <gtest/gtest.h>

namespace pw::serve {
namespace {

// Checks that ParseServeAddress splits its text into address and port or refuses it with an error
// naming PORT, and that two random tokens differ and have the expected length.
TEST(ServeAddressTest, AddressAndPortAreReadOrRefused)
{
    struct Case {
        const char* text;
        bool valid;
        const char* address;
        std::uint16_t port;
    };
    // A port alone, or behind an empty address, binds 0.0.0.0. An IPv6 address needs its brackets,
    // since its own colons could be taken for the one before the port. Port 0 is accepted, while
    // 65536 is one more than 16 bits hold.
    for (const Case& c : std::vector<Case>{
             {"8080", true, "0.0.0.0", 8080},
             {"127.0.0.1:8080", true, "127.0.0.1", 8080},
             {"[::1]:80", true, "::1", 80},
             {"[::]:8080", true, "::", 8080},
             {"localhost:8080", true, "localhost", 8080},
             {"127.0.0.2:8080", true, "127.0.0.2", 8080},
             {"::1:80", false, "", 0},
             {"[::1:80", false, "", 0},
             {"[nonsense]:80", false, "", 0},
             {"example.org:80", false, "", 0},
             {":0", true, "0.0.0.0", 0},
             {"", false, "", 0},
             {"127.0.0.1:", false, "", 0},
             {"65536", false, "", 0},
             {"80x", false, "", 0},
             {"-1", false, "", 0},
         }) {
        std::string address, error;
        // No case expects port 1, so a valid case passes only if the parser has written the port.
        std::uint16_t port = 1;
        ASSERT_EQ(ParseServeAddress(c.text, address, port, error), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_NE(error.find("PORT"), std::string::npos) << c.text;
        }
    }
}

TEST(ServeAddressTest, TokensAreRandomAndLongEnough)
{
    const std::string first = RandomToken(), second = RandomToken();
    EXPECT_EQ(first.size(), 32u);  // 128 bits
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace pw::serve
