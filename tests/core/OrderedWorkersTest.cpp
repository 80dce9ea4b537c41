// Work spread over threads and taken back in list order.
#include "compile/OrderedWorkers.h"

#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>

using namespace pw;

namespace {

struct Shape {
    qsizetype Count;
    int Threads;
    qsizetype RunLength;
    qint64 Budget;
};

class OrderedWorkersShapes : public ::testing::TestWithParam<Shape> {};

// Every item's result comes back at its place, a failing item throws at its
// place alone, and nothing is worked on twice, whatever the runs' shape.
TEST_P(OrderedWorkersShapes, ResultsAndFailuresComeBackInListOrder)
{
    const Shape shape = GetParam();
    std::atomic<int> worked{0};
    OrderedWorkers<qsizetype> workers(
        shape.Count, shape.Threads,
        [&](qsizetype i) {
            ++worked;
            if (i % 7 == 3)
                throw std::runtime_error(std::to_string(i));
            return i * i;
        },
        shape.Budget, {}, shape.RunLength);
    for (qsizetype i = 0; i < shape.Count; ++i) {
        if (i % 7 == 3)
            EXPECT_THROW(workers.Take(i), std::runtime_error) << i;
        else
            EXPECT_EQ(workers.Take(i), i * i);
    }
    EXPECT_EQ(worked, shape.Count);
}

INSTANTIATE_TEST_SUITE_P(Shapes, OrderedWorkersShapes,
                         ::testing::Values(Shape{0, 2, 1, 4}, Shape{1, 2, 16, 4}, Shape{100, 1, 1, 1},
                                           Shape{100, 3, 1, 8}, Shape{101, 2, 16, 64}, Shape{101, 4, 7, 1}));

// Leaving early ends the work: runs beyond the budget are never started.
TEST(OrderedWorkers, LeavingEarlyWaitsOnlyForTheRunsAlreadyClaimed)
{
    std::atomic<int> worked{0};
    {
        OrderedWorkers<int> workers(
            10000, 2, [&](qsizetype) { return ++worked; }, 8, {}, 4);
        workers.Take(0);
    }
    EXPECT_LE(worked, 3 * 4);  // the run taken and the two more its budget allows
}

}  // namespace
