// The worker thread a compile runs on while the progress window is shown.
#pragma once

#include <QThread>
#include <atomic>
#include <functional>

namespace pw {

// Runs its work routine once on a thread of its own, then reports done. The
// routine reports through ReportProgress, which the window hears as queued
// Progress signals carrying copied texts; Terminate is the window's only way
// to reach the worker. Destroying the object stops the worker and waits for
// it, so its owner decides how long a finishing worker may live.
class TTProgress final : public QThread {
    Q_OBJECT
public:
    using WorkRoutine = std::function<void(TTProgress& thread)>;

    // Created not running; StartWork (of the window) or start() runs it. The
    // routine runs on the worker thread and must not throw.
    explicit TTProgress(WorkRoutine work, QObject* parent = nullptr);
    ~TTProgress() override;

    // Worker thread: sends `steps` and `text` (empty: none) to the window;
    // true to go on, false once Terminate was called. Fits as a ProgressProc.
    bool ReportProgress(const QString& text, int steps);
    // Worker thread: tells the window the work is over.
    void ReportDone();
    // Any thread: asks the worker to stop at its next report.
    void Terminate() { m_terminated.store(true); }
    bool Terminated() const { return m_terminated.load(); }

signals:
    void Progress(int steps, const QString& text);
    void Done();

protected:
    void run() override;

private:
    WorkRoutine m_work;
    std::atomic_bool m_terminated{false};
};

}  // namespace pw
