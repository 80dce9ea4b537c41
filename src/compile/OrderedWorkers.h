// Work on the items of a list spread over threads, the results taken
// strictly in list order, with a bound on how far the work runs ahead.
#pragma once

#include <QtGlobal>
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

    // Runs `work` on items 0 .. count-1 on `threads` threads. An item is
    // claimed only while the items claimed and not yet taken cost at most
    // `budget` together (by `cost`, one each without it); the next item to be
    // taken is always claimed, whatever it costs.
    OrderedWorkers(qsizetype count, int threads, Work work, qint64 budget, Cost cost = {})
        : m_count(count), m_work(std::move(work)), m_cost(std::move(cost)), m_budget(budget)
    {
        for (int i = 0; i < std::max(1, threads); ++i)
            m_workers.emplace_back([this] { Run(); });
    }

    // Claims no more items and waits for the ones being worked on.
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
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done.count(index) > 0; });
        Done done = std::move(m_done.at(index));
        m_done.erase(index);
        m_inFlight -= CostOf(index);
        m_taken = index + 1;
        lock.unlock();
        m_changed.notify_all();
        if (done.Failure)
            std::rethrow_exception(done.Failure);
        return std::move(done.Value);
    }

private:
    struct Done {
        Result Value{};
        std::exception_ptr Failure;
    };

    qint64 CostOf(qsizetype index) const { return m_cost ? m_cost(index) : 1; }

    bool MayClaim() const { return m_next == m_taken || m_inFlight + CostOf(m_next) <= m_budget; }

    void Run()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopped || m_next >= m_count || MayClaim(); });
            if (m_stopped || m_next >= m_count)
                return;
            const qsizetype index = m_next++;
            m_inFlight += CostOf(index);
            lock.unlock();
            Done done;
            try {
                done.Value = m_work(index);
            } catch (...) {
                done.Failure = std::current_exception();
            }
            lock.lock();
            m_done.emplace(index, std::move(done));
            lock.unlock();
            m_changed.notify_all();
        }
    }

    const qsizetype m_count;
    const Work m_work;
    const Cost m_cost;
    const qint64 m_budget;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_next = 0, m_taken = 0;
    qint64 m_inFlight = 0;
    std::map<qsizetype, Done> m_done;
    bool m_stopped = false;
    std::vector<std::thread> m_workers;
};

}  // namespace pw
