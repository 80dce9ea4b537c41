// The progress window.
#include "ui/ProgressWindow.h"

#include "ui/CompileThread.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace pw {

namespace {

// How long reports gather before the window shows them: short enough to look
// live, long enough that thousands of small files cost a few repaints.
constexpr int ReportBatchMs = 25;

void MakeBold(QWidget* widget)
{
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
}

}  // namespace

TfrmBar::TfrmBar(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmBar"));
    setFixedSize(522, 81);
    m_lblIntro = new QLabel(this);
    m_lblIntro->setObjectName(QStringLiteral("lblIntro"));
    m_lblIntro->setGeometry(0, 7, 521, 14);
    m_lblIntro->setAlignment(Qt::AlignCenter);
    MakeBold(m_lblIntro);
    m_proBar = new QProgressBar(this);
    m_proBar->setObjectName(QStringLiteral("proBar"));
    m_proBar->setGeometry(8, 29, 505, 15);
    m_proBar->setTextVisible(false);
    m_proBar->setValue(0);
    m_button1 = new QPushButton(QStringLiteral("Cancel"), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(224, 50, 75, 25);
    m_button1->setAutoDefault(false);
    MakeBold(m_button1);
    connect(m_button1, &QPushButton::clicked, this, &TfrmBar::Button1Click);
    m_reportTimer = new QTimer(this);
    m_reportTimer->setSingleShot(true);
    m_reportTimer->setInterval(ReportBatchMs);
    connect(m_reportTimer, &QTimer::timeout, this, &TfrmBar::TakeReports);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmBar::Follow(TTProgress* worker)
{
    m_worker = worker;
    // Queued even when the worker is done before the modal loop runs: the
    // reports then wait in the queue and close the window from inside it.
    connect(worker, &TTProgress::ReportsWaiting, m_reportTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    connect(
        worker, &TTProgress::Done, this,
        [this] {
            TakeReports();
            WorkerDone();
        },
        Qt::QueuedConnection);
}

void TfrmBar::StartWork(int maximum, const QString& intro, TTProgress* worker, const QString& cancelCaption)
{
    m_proBar->setRange(0, maximum);
    m_proBar->setValue(0);
    m_lblIntro->setText(intro);
    m_button1->setText(cancelCaption);
    m_cancelled = false;
    Follow(worker);
    worker->start();
}

void TfrmBar::WatchStopping(const QString& text, TTProgress* worker)
{
    m_lblIntro->setText(text);
    m_proBar->setRange(0, 0);
    m_button1->setEnabled(false);
    m_worker = worker;
    connect(worker, &QThread::finished, this, &TfrmBar::WorkerDone, Qt::QueuedConnection);
    if (worker->isFinished())
        QMetaObject::invokeMethod(this, &TfrmBar::WorkerDone, Qt::QueuedConnection);
}

void TfrmBar::WorkerProgress(int steps, const QString& text)
{
    m_proBar->setValue(qMin(m_proBar->value() + steps, m_proBar->maximum()));
    if (!text.isEmpty())
        m_lblIntro->setText(text);
}

void TfrmBar::TakeReports()
{
    if (!m_worker)
        return;
    const auto [steps, text] = m_worker->TakeReports();
    WorkerProgress(steps, text);
}

void TfrmBar::WorkerDone()
{
    // The worker may be gone once the window is closed, while the window
    // itself lives on behind the next question; its reports end here.
    m_reportTimer->stop();
    m_worker = nullptr;
    accept();
}

void TfrmBar::Button1Click()
{
    if (!m_button1->isEnabled())
        return;
    if (m_worker)
        m_worker->Terminate();
    m_cancelled = true;
    QDialog::reject();
}

void TfrmBar::reject()
{
    Button1Click();
}

}  // namespace pw
