// Counting the reader's silence from the last request.
#include "starter/serve/ReaderPresence.h"

namespace pw::serve {

// Restarts the silence at each request and lets the latest one alone choose how much of it Gone
// allows.
void ReaderPresence::Heard(Clock::time_point now, bool hidden)
{
    last_ = now;
    visited_ = true;
    hidden_ = hidden;
}

bool ReaderPresence::Gone(Clock::time_point now) const
{
    const std::chrono::milliseconds allowed = !visited_ ? times_.firstVisit
                                              : hidden_ ? times_.quietHidden
                                                        : times_.quiet;
    // Silence of exactly the allowed length still counts as reading.
    return now - last_ > allowed;
}

}  // namespace pw::serve
