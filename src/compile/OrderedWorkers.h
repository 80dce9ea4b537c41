// Work on the items of a list spread over threads, the results taken
// strictly in list order, with a bound on how far the work runs ahead.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace pw {

template <typename Result>
class OrderedWorkers {
public:
    using Work = std::function<Result(qsizetype index)>;
    using Cost = std::function<qint64(qsizetype index)>;

    // Runs `work` on items 0 .. count-1 on `threads` threads, in runs of
    // `runLength` items that go from thread to thread together: handing
    // over each small item alone can cost more than working on it. A run is
    // claimed only while the runs claimed and not yet taken cost at most
    // `budget` together (by `cost` of their items, one each without it);
    // the next run to be taken is always claimed, whatever it costs.
    OrderedWorkers(qsizetype count, int threads, Work work, qint64 budget, Cost cost = {}, qsizetype runLength = 1)
        : m_count(count), m_runLength(std::max<qsizetype>(1, runLength)), m_work(std::move(work)),
          m_cost(std::move(cost)), m_budget(budget)
    {
        for (int i = 0; i < std::max(1, threads); ++i)
            m_workers.emplace_back([this] { Run(); });
    }

    // Claims no more runs and waits for the ones being worked on.
    ~OrderedWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
    }

    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // The result of item `index`; call with 0, 1, 2 ... in turn. Throws what
    // the work on the item threw.
    Result Take(qsizetype index)
    {
        if (index % m_runLength == 0)
            m_current = TakeRun(index / m_runLength);
        Done& done = m_current.at(index % m_runLength);
        if (done.Failure)
            std::rethrow_exception(done.Failure);
        return std::move(done.Value);
    }

private:
    struct Done {
        Result Value{};
        std::exception_ptr Failure;
    };

    qsizetype Runs() const { return (m_count + m_runLength - 1) / m_runLength; }
    qsizetype RunEnd(qsizetype run) const { return std::min(m_count, (run + 1) * m_runLength); }

    qint64 CostOf(qsizetype run) const
    {
        qint64 cost = 0;
        for (qsizetype i = run * m_runLength; i < RunEnd(run); ++i)
            cost += m_cost ? m_cost(i) : 1;
        return cost;
    }

    bool MayClaim() const { return m_next == m_taken || m_inFlight + CostOf(m_next) <= m_budget; }

    std::vector<Done> TakeRun(qsizetype run)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done.count(run) > 0; });
        std::vector<Done> done = std::move(m_done.at(run));
        m_done.erase(run);
        m_inFlight -= CostOf(run);
        m_taken = run + 1;
        lock.unlock();
        m_changed.notify_all();
        return done;
    }

    void Run()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopped || m_next >= Runs() || MayClaim(); });
            if (m_stopped || m_next >= Runs())
                return;
            const qsizetype run = m_next++;
            m_inFlight += CostOf(run);
            lock.unlock();
            std::vector<Done> done(size_t(RunEnd(run) - run * m_runLength));
            for (qsizetype i = run * m_runLength; i < RunEnd(run); ++i) {
                try {
                    done[size_t(i - run * m_runLength)].Value = m_work(i);
                } catch (...) {
                    done[size_t(i - run * m_runLength)].Failure = std::current_exception();
                }
            }
            lock.lock();
            m_done.emplace(run, std::move(done));
            lock.unlock();
            m_changed.notify_all();
        }
    }

    const qsizetype m_count;
    const qsizetype m_runLength;
    const Work m_work;
    const Cost m_cost;
    const qint64 m_budget;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_next = 0, m_taken = 0;  // runs
    qint64 m_inFlight = 0;
    std::map<qsizetype, std::vector<Done>> m_done;
    std::vector<Done> m_current;  // the run being taken, on the taking thread
    bool m_stopped = false;
    std::vector<std::thread> m_workers;
};

}  // namespace pw
