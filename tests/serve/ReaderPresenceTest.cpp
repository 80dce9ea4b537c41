// When the local reader decides its reader has left.
#include "starter/serve/ReaderPresence.h"

#include <gtest/gtest.h>

#include <vector>

namespace pw::serve {
namespace {

using namespace std::chrono_literals;

// Feeds ReaderPresence made-up times instead of waiting: each case starts one at a fixed point,
// reports heartbeats at offsets from it, then asks at a later offset whether the reader is gone
// and whether one ever came.
TEST(ReaderPresenceTest, TheReaderLeavesAfterItsSilence)
{
    struct Heard {
        std::chrono::milliseconds at;
        bool hidden;
    };
    struct Case {
        const char* what;
        std::vector<Heard> heard;
        std::chrono::milliseconds now;
        bool gone;
    };
    // The waits are 180 s for a first heartbeat, 30 s after one from a page in view and 75 s after
    // one from a hidden page. The last heartbeat decides: hidden at 10 s and in view at 20 s is
    // gone at 51 s, 31 s later.
    const ReaderTimes times{180s, 30s, 75s};
    for (const Case& c : std::vector<Case>{
             {"the browser is still starting", {}, 170s, false},
             {"no browser came", {}, 181s, true},
             {"a heartbeat 20 s ago", {{10s, false}, {20s, false}}, 40s, false},
             {"a page in view, silent 31 s", {{10s, false}}, 41s, true},
             {"a hidden page, silent 70 s", {{10s, true}}, 80s, false},
             {"a hidden page, silent 76 s", {{10s, true}}, 86s, true},
             {"hidden, then in view again", {{10s, true}, {20s, false}}, 51s, true},
         }) {
        const ReaderPresence::Clock::time_point start{};
        ReaderPresence presence(times, start);
        for (const Heard& h : c.heard)
            presence.Heard(start + h.at, h.hidden);
        EXPECT_EQ(presence.Gone(start + c.now), c.gone) << c.what;
        EXPECT_EQ(presence.Visited(), !c.heard.empty()) << c.what;
    }
}

}  // namespace
}  // namespace pw::serve
