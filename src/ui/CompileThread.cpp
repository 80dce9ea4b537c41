// The compile's worker thread.
#include "ui/CompileThread.h"

namespace pw {

TTProgress::TTProgress(WorkRoutine work, QObject* parent) : QThread(parent), m_work(std::move(work)) {}

TTProgress::~TTProgress()
{
    Terminate();
    wait();
}

bool TTProgress::ReportProgress(const QString& text, int steps)
{
    emit Progress(steps, text);
    return !Terminated();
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
