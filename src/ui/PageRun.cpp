// A worker thread and a progress dialog that looks at its count.
#include "ui/PageRun.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>

namespace pw {

namespace {

// Thrown through the work by the tick once the author cancelled.
struct Cancelled {};

QString ProgressText(int done, int pages)
{
    return QStringLiteral("%1 of %2 pages").arg(done).arg(pages);
}

}  // namespace

bool RunOverPages(QWidget* parent, const QString& dialogName, const QString& title, int pages,
                  const std::function<void(const PageTick& tick)>& work)
{
    std::atomic<int> done{0};
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work([&] {
                if (cancel)
                    throw Cancelled();
                ++done;
            });
        } catch (const Cancelled&) {
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QProgressDialog dialog(ProgressText(0, pages), QStringLiteral("Cancel"), 0, std::max(pages, 1), parent);
    dialog.setObjectName(dialogName);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);  // starts the clock of the minimum duration
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { cancel = true; });
    // The worker only counts; the dialog looks at the count five times a second.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled())
            cancel = true;
        dialog.setLabelText(ProgressText(done, pages));
        dialog.setValue(std::min(int(done), dialog.maximum()));
    });
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    ticker.start(200);
    loop.exec();
    worker->wait();

    if (failure)
        std::rethrow_exception(failure);
    return !cancel;
}

}  // namespace pw
