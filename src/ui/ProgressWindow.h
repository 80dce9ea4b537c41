// TfrmBar: the progress window shown while a compile runs.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pw {

class TTProgress;

// A small borderless modal window: the current stage, a bar and "Cancel".
// It follows a worker's reports, taking them in batches a few times a second
// (the bar and label then repaint once), and closes (accepted) on its done
// report, or at once (rejected) on Cancel, without waiting for the worker.
// GUI thread only; the worker is not owned and may outlive the window.
class TfrmBar final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBar(QWidget* parent = nullptr);

    // Sets the bar's maximum (position 0), the label and the button caption,
    // follows `worker`'s reports and starts it.
    void StartWork(int maximum, const QString& intro, TTProgress* worker, const QString& cancelCaption);
    // Shows `text` while `worker`, already told to stop, finishes: no bar
    // position, no Cancel. Closes (accepted) once the worker has finished.
    void WatchStopping(const QString& text, TTProgress* worker);
    bool Cancelled() const { return m_cancelled; }

public slots:
    // A worker's report: moves the bar by `steps` (up to its maximum) and
    // shows `text` unless it is empty.
    void WorkerProgress(int steps, const QString& text);
    void WorkerDone();
    // "Cancel": tells the worker to stop and closes the window.
    void Button1Click();
    // Escape and closing the window count as "Cancel".
    void reject() override;

private:
    void Follow(TTProgress* worker);
    void TakeReports();

    QLabel* m_lblIntro;
    QProgressBar* m_proBar;
    QPushButton* m_button1;
    TTProgress* m_worker = nullptr;
    QTimer* m_reportTimer;
    bool m_cancelled = false;
};

}  // namespace pw
