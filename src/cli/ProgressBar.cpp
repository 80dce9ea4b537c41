// Terminal progress and interruption.
#include "cli/ProgressBar.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace pw {

namespace {

// A signal handler receives no object, so the flag is shared by the whole file rather than held in
// a bar.
std::atomic<bool> interrupted{false};

void OnInterrupt(int)
{
    interrupted = true;
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program
}

QString Minutes(double seconds)
{
    // Rounding comes before the split, so 59.6 seconds gives 1:00 and not 0:60.
    const int whole = int(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

}  // namespace

ProgressBar::ProgressBar(bool visible, QHash<QString, qint64> fileSizes)
    : m_visible(visible), m_fileSizes(std::move(fileSizes))
{
    for (qint64 size : std::as_const(m_fileSizes))
        m_totalBytes += size;
    // Clears a Ctrl-C left from an earlier bar, which would make the first Report answer stop.
    interrupted = false;
    std::signal(SIGINT, OnInterrupt);
    m_clock.start();
}

ProgressBar::~ProgressBar()
{
    std::signal(SIGINT, SIG_DFL);
    if (m_visible)
        std::fputs("\n", stderr);
}

ProgressProc ProgressBar::Callback()
{
    // The callback holds `this`, so the bar must outlive it.
    return [this](const QString& stage, int steps) { return Report(stage, steps); };
}

bool ProgressBar::Interrupted() const
{
    return interrupted;
}

bool ProgressBar::Report(const QString& stage, int steps)
{
    // A step of exactly 1 counts as a finished file; a stage missing from the sizes adds a file
    // but no bytes.
    if (steps == 1) {
        ++m_doneFiles;
        m_doneBytes += m_fileSizes.value(stage);
    }
    // Single steps redraw at most every 100 ms, while other step values draw at once.
    if (m_visible && (m_clock.elapsed() - m_lastDraw >= 100 || steps != 1))
        Draw(stage);
    return !interrupted;
}

void ProgressBar::Draw(const QString& stage)
{
    m_lastDraw = m_clock.elapsed();
    const double seconds = std::max(0.001, m_clock.elapsed() / 1000.0);
    const double mb = m_doneBytes / 1e6, totalMb = m_totalBytes / 1e6, rate = mb / seconds;
    const double fraction = m_totalBytes > 0 ? double(m_doneBytes) / m_totalBytes : 0;
    constexpr int Width = 24;
    const int filled = int(fraction * Width);
    const QString bar = QString(filled, u'#') + QString(Width - filled, u'.');
    // With 30 of 90 MB done in 10 seconds, the rate is 3 MB/s and 0:20 is left.
    const QString left = rate > 0 ? Minutes((totalMb - mb) / rate) : QStringLiteral("-:--");
    const QString line = QStringLiteral("\r[%1] %2 files  %3/%4 MB  %5 MB/s  %6 left  %7")
                             .arg(bar)
                             .arg(m_doneFiles)
                             .arg(mb, 0, 'f', 1)
                             .arg(totalMb, 0, 'f', 1)
                             .arg(rate, 0, 'f', 1)
                             .arg(left, stage.left(30));
    // Padding to 110 columns overwrites the tail of a longer previous line, since "\r" only moves
    // the cursor back.
    std::fprintf(stderr, "%-110s", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace pw
