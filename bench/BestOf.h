// The best of several timed runs, as benchmarks report it.
#pragma once

#include <QElapsedTimer>
#include <algorithm>

// The shortest wall time of `runs` calls of `run`, in seconds.
template <typename F>
double BestOfSeconds(int runs, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}
