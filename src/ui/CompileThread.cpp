// The compile's worker thread.
#include "ui/CompileThread.h"

namespace pw {

TTProgress::TTProgress(WorkRoutine work, QObject* parent) : QThread(parent), m_work(std::move(work))
{}

TTProgress::~TTProgress()
{
    // Asks first, then waits: a QThread must not be destroyed while it runs, and without the
    // request the wait would last for all the work left.
    Terminate();
    wait();
}

bool TTProgress::ReportProgress(const QString& text, int steps)
{
    bool first = false;
    {
        std::lock_guard lock(m_reportsMutex);
        m_waitingSteps += steps;
        if (!text.isEmpty())
            m_waitingText = text;
        first = !std::exchange(m_reportsWaiting, true);
    }
    // Emitted outside the lock, by the report that found the flag down; TakeReports lowers it
    // under the same mutex.
    if (first)
        emit ReportsWaiting();
    return !Terminated();
}

std::pair<int, QString> TTProgress::TakeReports()
{
    std::lock_guard lock(m_reportsMutex);
    m_reportsWaiting = false;
    return {std::exchange(m_waitingSteps, 0), std::exchange(m_waitingText, QString())};
}

void TTProgress::ReportDone()
{
    emit Done();
}

void TTProgress::run()
{
    m_work(*this);
    ReportDone();
}

}  // namespace pw
