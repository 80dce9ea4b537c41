// The best of several timed runs, as benchmarks report it.
#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <ctime>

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

// The shortest wall time and the shortest CPU time of the calling thread of
// `runs` calls of `run`, in seconds: on cores shared with other work the CPU
// time says what one core gives.
struct BestTimes {
    double wall, cpu;
};

template <typename F>
BestTimes BestOfTimes(int runs, F&& run)
{
    const auto threadSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    BestTimes best{1e300, 1e300};
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = threadSeconds();
        best.wall = std::min(best.wall, BestOfSeconds(1, run));
        best.cpu = std::min(best.cpu, threadSeconds() - cpuStart);
    }
    return best;
}
