// "Auto TOC" on a worker thread with a progress dialog.
#include "ui/AutoTocRun.h"

#include "compile/SourceTree.h"
#include "project/ReadingOrder.h"
#include "project/TocEditing.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QShortcutEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <exception>

namespace pw {

namespace {

// Thrown through the routine by the page callback once the author cancelled.
struct Cancelled {};

// Shared by the run and its worker, which may outlive the run after a cancel.
struct RunState {
    std::unique_ptr<TreeModel> source = NewSourceTree();
    std::unique_ptr<TreeModel> toc = NewTocTree();
    std::atomic<int> done{0};
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    QStringList skipped;  // set by the worker before it ends
};

QString ProgressText(int done, int pages)
{
    return QStringLiteral("%1 of %2 pages").arg(done).arg(pages);
}

// Swallows the author's input to every window but the dialog while it lives,
// before the dialog is shown as well as after; Escape, wherever it is
// pressed, cancels.
class InputHold final : public QObject {
public:
    InputHold(QWidget* dialog, std::function<void()> cancel) : m_dialog(dialog), m_cancel(std::move(cancel))
    {
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (IsEscape(event)) {
            m_cancel();
            return true;
        }
        return IsInput(event->type()) && !IsDialog(receiver);
    }

private:
    // Escape comes as a key press, or, once the dialog is the active window,
    // as the shortcut event of the dialog's own Escape shortcut (a QShortcut,
    // no widget), which the hold would otherwise swallow.
    static bool IsEscape(const QEvent* event)
    {
        if (event->type() == QEvent::KeyPress)
            return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
        return event->type() == QEvent::Shortcut
               && static_cast<const QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Escape);
    }
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
    bool IsDialog(QObject* receiver) const
    {
        if (auto* widget = qobject_cast<QWidget*>(receiver))
            return widget->window() == m_dialog;
        return receiver == m_dialog->windowHandle();
    }

    QWidget* m_dialog;
    std::function<void()> m_cancel;
};

}  // namespace

AutoTocRoutine TocRoutine(TocWay way)
{
    if (way == TocWay::ByLinks)
        return [](const TreeModel& source, TreeModel& toc, const QString& folder,
                  const std::function<void(const QString&)>& pageRead) {
            LinksToc(source, toc, folder, pageRead);
            return QStringList();
        };
    return AutoToc;
}

std::unique_ptr<TreeModel> RunAutoToc(QWidget* parent, const TreeModel& sourceTree, const QString& sourceFolder,
                                      AutoTocRoutine routine, QStringList* skipped)
{
    if (!routine)
        routine = TocRoutine(TocWay::ByFolders);
    const int pages = AutoTocPageCount(sourceTree);
    auto state = std::make_shared<RunState>();
    ReadTreeStream(WriteTreeStream(sourceTree), *state->source);
    QThread* worker = QThread::create([state, routine, sourceFolder] {
        try {
            state->skipped = routine(*state->source, *state->toc, sourceFolder, [&state = *state](const QString&) {
                if (state.cancel)
                    throw Cancelled();
                ++state.done;
            });
        } catch (const Cancelled&) {
        } catch (...) {
            state->failure = std::current_exception();
        }
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    QProgressDialog dialog(ProgressText(0, pages), QStringLiteral("Cancel"), 0, std::max(pages, 1), parent);
    dialog.setObjectName(QStringLiteral("dlgAutoToc"));
    dialog.setWindowTitle(QStringLiteral("Auto TOC"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);  // starts the clock of the minimum duration
    QEventLoop loop;
    const auto cancel = [&] {
        state->cancel = true;
        loop.quit();
    };
    const InputHold hold(&dialog, cancel);
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, cancel);
    // The worker only counts; the dialog looks at the count five times a second.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &dialog, [&] {
        dialog.setLabelText(ProgressText(state->done, pages));
        dialog.setValue(std::min(int(state->done), dialog.maximum()));
    });
    bool finished = false;
    QObject::connect(worker, &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    worker->start();
    ticker.start(200);
    loop.exec();

    // The program quitting ends the loop too: the worker is left to stop.
    if (!finished)
        state->cancel = true;
    if (state->cancel)
        return nullptr;
    if (state->failure)
        std::rethrow_exception(state->failure);
    if (skipped)
        *skipped = state->skipped;
    return std::move(state->toc);
}

}  // namespace pw
