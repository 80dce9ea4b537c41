// Whether a reader is still reading: the local reader ends a while after
// the last sign of one.
#pragma once

#include <chrono>

namespace pw::serve {

struct ReaderTimes {
    // Time for the browser to start and ask for the first page.
    std::chrono::milliseconds firstVisit{180'000};
    // Silence after a request from a page in view (whose shell sends a
    // heartbeat every 10 seconds) that means the reader has left.
    std::chrono::milliseconds quiet{30'000};
    // The same after a heartbeat from a hidden page, whose timers a browser
    // may run only once a minute.
    std::chrono::milliseconds quietHidden{75'000};
};

class ReaderPresence {
public:
    using Clock = std::chrono::steady_clock;

    ReaderPresence(ReaderTimes times, Clock::time_point start) : times_(times), last_(start) {}

    // A request came; `hidden`: a heartbeat from a page out of view.
    void Heard(Clock::time_point now, bool hidden = false);
    bool Visited() const { return visited_; }
    // True once the reader has been silent too long.
    bool Gone(Clock::time_point now) const;

private:
    ReaderTimes times_;
    Clock::time_point last_;
    bool visited_ = false;
    bool hidden_ = false;
};

}  // namespace pw::serve
