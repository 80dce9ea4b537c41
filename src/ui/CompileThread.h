// TTProgress: the worker thread a compile runs on while the progress window
// is shown.
#pragma once

#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace pw {

// Runs its work routine once on a thread of its own, then reports done. The
// routine reports through ReportProgress; the window hears a queued
// ReportsWaiting signal and takes all reports made so far at once, so a
// compile of thousands of files costs the window a few updates, not one per
// file. Terminate is the window's only way to reach the worker. Destroying the object stops the worker and waits for
// it, so its owner decides how long a finishing worker may live.
class TTProgress final : public QThread {
    Q_OBJECT
public:
    using WorkRoutine = std::function<void(TTProgress& thread)>;

    // Created not running; StartWork (of the window) or start() runs it. The
    // routine runs on the worker thread and must not throw.
    explicit TTProgress(WorkRoutine work, QObject* parent = nullptr);
    ~TTProgress() override;

    // Worker thread: adds `steps` and `text` (empty: none) to the reports
    // the window has yet to take, signalling ReportsWaiting when none were
    // waiting; true to go on, false once Terminate was called. Fits as a
    // ProgressProc.
    bool ReportProgress(const QString& text, int steps);
    // Any thread: the steps reported since the last take and the latest
    // text among them (empty: none).
    std::pair<int, QString> TakeReports();
    // Worker thread: tells the window the work is over.
    void ReportDone();
    // Any thread: asks the worker to stop at its next report.
    void Terminate() { m_terminated.store(true); }
    bool Terminated() const { return m_terminated.load(); }

signals:
    void ReportsWaiting();
    void Done();

protected:
    void run() override;

private:
    WorkRoutine m_work;
    std::atomic_bool m_terminated{false};
    std::mutex m_reportsMutex;
    int m_waitingSteps = 0;
    QString m_waitingText;
    bool m_reportsWaiting = false;
};

}  // namespace pw
