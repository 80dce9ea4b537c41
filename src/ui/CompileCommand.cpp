// Running a compile with its progress window.
#include "ui/CompileCommand.h"

#include "app/AppConstants.h"
#include "app/Messages.h"
#include "ui/CompileThread.h"
#include "ui/ProgressWindow.h"

#include <QMessageBox>
#include <QProcess>

namespace pw {

namespace {
// Bar steps of a compile besides one per file (its stage reports and the rest).
constexpr int StageSteps = 100;
}  // namespace

// Runs the compile routine on a worker thread while a progress window holds the caller, then
// reports the result. Run first lets WaitForWorker dispose of a worker left by a cancelled run,
// then starts a new one and shows the window until it closes. After a normal end it joins the
// worker and shows an error or asks to open the book; after a cancel it returns at once and leaves
// the worker in m_worker.
TCompileCommand::TCompileCommand(const TCustomLang& messages, QWidget* owner, CompileRoutine compile)
    : m_messages(messages), m_owner(owner), m_compileRoutine(std::move(compile))
{}

TCompileCommand::~TCompileCommand() = default;

void TCompileCommand::WaitForWorker()
{
    if (!m_worker)
        return;
    // The window is needed only while the old worker still runs; a finished one is simply
    // released.
    if (!m_worker->isFinished()) {
        TfrmBar bar(m_owner);
        bar.WatchStopping(QStringLiteral("Stopping the previous compile..."), m_worker.get());
        bar.exec();
    }
    m_worker.reset();
}

// The last message of a compile: what was left out and what to heed, in its
// details, then whether to open the book.
void TCompileCommand::AskToOpen(const QString& book, const CompileResult& result)
{
    QMessageBox ask(result.LeftOut.isEmpty() && result.Warnings.isEmpty() ? QMessageBox::Information
                                                                          : QMessageBox::Warning,
                    AppInfo().ProductName, m_messages.GetMsg(QStringLiteral("Complie_OK")),
                    QMessageBox::Yes | QMessageBox::No, m_owner);
    ask.setObjectName(QStringLiteral("dlgCompiled"));
    QStringList details;
    if (!result.LeftOut.isEmpty())
        details << QStringLiteral("Left out of the book (%1):").arg(result.LeftOut.size()) << result.LeftOut;
    if (!result.Warnings.isEmpty())
        details << QStringLiteral("Warnings:") << result.Warnings;
    // The short text has room for one subject, and left-out entries come before warnings, which
    // are then found only in the details. One entry reads "One file or folder was", three read "3
    // files and folders were".
    if (!result.LeftOut.isEmpty())
        ask.setInformativeText(QStringLiteral("%1 left out of it: see the details.")
                                   .arg(result.LeftOut.size() == 1
                                            ? QStringLiteral("One file or folder was")
                                            : QStringLiteral("%1 files and folders were").arg(result.LeftOut.size())));
    else if (!result.Warnings.isEmpty())
        ask.setInformativeText(result.Warnings.join(u'\n'));
    if (!details.isEmpty())
        ask.setDetailedText(details.join(u'\n'));
    ask.setDefaultButton(QMessageBox::Yes);
    // The book itself is started as a program without arguments, and it keeps running when this
    // program ends.
    if (ask.exec() == QMessageBox::Yes)
        QProcess::startDetached(book, {});
}

CompileOutcome TCompileCommand::Run(CompileJob job)
{
    WaitForWorker();
    // The output name and the file count are read now because the job is moved into the worker
    // below.
    const QString book = job.Settings.SourceInfo.OutputFile();
    const int files = int(job.IncludeList.size());
    // With 250 files the bar has 350 steps.
    const int maximum = files + StageSteps;
    // Shared with the worker, which may still write its result after a cancelled Run has returned;
    // a plain local would be gone by then.
    auto result = std::make_shared<CompileResult>();
    // The routine is copied, since later runs need it again, while the job is moved. The lambda is
    // mutable so that it can move the job on to the routine.
    m_worker = std::make_unique<TTProgress>(
        [compile = m_compileRoutine, job = std::move(job), result, files](TTProgress& thread) mutable {
            // Counts the one-step reports, so the second of 12 files reads "2 of 12 files:" and
            // its name with forward slashes. Reports with another step count pass with their text
            // unchanged.
            int packed = 0;
            *result = compile(std::move(job), [&thread, &packed, files](const QString& stage, int steps) {
                // Each file packed is a report of one step, named by the file.
                if (steps == 1)
                    return thread.ReportProgress(QStringLiteral("%1 of %2 files: %3")
                                                     .arg(++packed)
                                                     .arg(files)
                                                     .arg(QString(stage).replace(u'\\', u'/')),
                                                 steps);
                return thread.ReportProgress(stage, steps);
            });
        });

    TfrmBar bar(m_owner);
    bar.StartWork(maximum, m_messages.GetMsg(QStringLiteral("Compile1")), m_worker.get(),
                  m_messages.GetMsg(QStringLiteral("bkPassCancel")));
    bar.exec();
    // No wait here, so the author gets the window back at once. The result is not looked at, and
    // the next WaitForWorker deals with the worker.
    if (bar.Cancelled())
        return CompileOutcome::Stopped;
    // The done report came: the worker is at its very end.
    m_worker->wait();
    m_worker.reset();

    // The result is read only after the wait, when the worker no longer writes to it. Outcomes
    // other than Failed and Written are returned without a message.
    if (result->Outcome == CompileOutcome::Failed) {
        QMessageBox::critical(m_owner, m_messages.GetMsg(QStringLiteral("Note")), result->Error);
    } else if (result->Outcome == CompileOutcome::Written) {
        AskToOpen(book, *result);
    }
    return result->Outcome;
}

}  // namespace pw
