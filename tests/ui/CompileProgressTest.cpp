// The compile command with its worker and progress window: the bar, Cancel
// at different moments, a failing compile, the question afterwards, and one
// compile at a time.
#include "UiTestKit.h"

#include "app/Messages.h"
#include "compile/CompileBook.h"
#include "project/NewProject.h"
#include "ui/CompileCommand.h"
#include "ui/CompileThread.h"
#include "ui/ProgressWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <semaphore>
#include <thread>

namespace pw::test {

namespace {

// A viewer stand-in: a shell script that leaves "<book>.ran" when the book
// is started, followed by the container (never read by the shell).
const QByteArray FakeViewer = "#!/bin/sh\ntouch \"$0.ran\"\nexit 0\n";

// A file that can't be opened reads as empty, so a missing book and an empty one look the same to
// the caller.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds the worker after the report of one stage until opened.
struct Gate {
    // Compared with the stage as CompileBook reports it, which need not be the whole text that the
    // window's label shows.
    QString stage;
    // Starts at 0, so acquire() blocks until a release(). A release() that comes first is kept, so
    // either side may arrive first, but it holds one release at most: release once per wait.
    std::binary_semaphore open{0};
};

// Sees every modal window while it exists: message boxes are recorded and
// answered with `answer`; `onModal` gets every other modal window.
class ModalDriver : public QObject {
public:
    // Create the driver before the call that opens a window. That call blocks this thread, and the
    // driver gets its turns only because its timer also fires inside the modal window's own event
    // loop.
    explicit ModalDriver(QMessageBox::StandardButton answer, std::function<void(QWidget*)> onModal = {})
        : m_answer(answer), m_onModal(std::move(onModal))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Look);
        // Looks every 10 ms, so `onModal` is called again and again for the same window and must
        // cope with that.
        m_timer.start(10);
    }
    struct Box {
        QString caption, text;
        QMessageBox::Icon icon;
        // Joined by a newline, so it is never quite empty even when the box has neither text.
        QString details;  // the informative and the detailed text
    };
    QList<Box> boxes;

private:
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The mark on the box keeps it from being recorded or answered twice if the timer
            // fires again before the box has gone.
            if (box->property("pw_seen").toBool())
                return;
            box->setProperty("pw_seen", true);
            boxes.append(
                {box->windowTitle(), box->text(), box->icon(), box->informativeText() + u'\n' + box->detailedText()});
            // A box without the wanted button is rejected instead, so an unexpected message ends
            // up in `boxes` and doesn't hang the test.
            box->button(m_answer) ? box->button(m_answer)->click() : box->reject();
        } else if (m_onModal) {
            m_onModal(modal);
        }
    }

    QMessageBox::StandardButton m_answer;
    std::function<void(QWidget*)> m_onModal;
    QTimer m_timer;
};

// Clicks "Cancel" of the progress window once its label shows `stage`.
std::function<void(QWidget*)> CancelAt(const QString& stage)
{
    // Captures the stage by value, because the returned function outlives the parameter.
    return [stage](QWidget* modal) {
        auto* bar = qobject_cast<TfrmBar*>(modal);
        // The whole label has to match, so this suits stages shown without a prefix, such as
        // "Finished", but not file names that are shown with a count.
        if (bar && bar->findChild<QLabel*>(QStringLiteral("lblIntro"))->text() == stage)
            QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    };
}

}  // namespace

// Each test builds a job in a fresh folder, runs it through a worker and window or through the
// whole command, and then checks the outcome, the boxes and the files on disk. Tests that need
// Cancel at an exact moment hold the worker at a Gate while a ModalDriver works the window from
// the main thread.
class CompileProgressTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    const TDefaultLang m_messages{DefaultMessages()};

    QString Path(const QString& name) const { return m_dir->filePath(name); }
    QString Book() const { return Path(QStringLiteral("out/book")); }

    // A job over `files` pages (the first one large) with the fake viewer.
    CompileJob Job(int files)
    {
        const QString source = Path(QStringLiteral("src/"));
        CompileJob job;
        job.Settings = NewProjectSettings();
        job.Settings.SourceInfo.SetSourceFolder(source);
        job.Settings.SourceInfo.SetOutputFile(Book());
        for (int i = 0; i < files; ++i) {
            const QString page = source + QStringLiteral("page%1.htm").arg(i);
            // Page 0 is 4 << 20 = 4194304 bytes, the other pages only a few dozen.
            WriteFile(page, i == 0 ? QByteArray(4 << 20, 'x') : QByteArray("<html><title>p</title></html>"));
            job.IncludeList << page;
        }
        // With `files` = 0 the loop has written nothing, so the source folder is made here.
        QDir().mkpath(source);
        QDir().mkpath(Path(QStringLiteral("out")));
        WriteFile(Path(QStringLiteral("interface.dll")), FakeViewer);
        job.ViewerImagePath = Path(QStringLiteral("interface.dll"));
        job.BookKey = "pinebox";
        job.Threads = 1;
        return job;
    }
    // CompileBook whose worker waits at the gate after the gate's stage.
    static TCompileCommand::CompileRoutine Gated(Gate& gate)
    {
        // Keeps a reference to the gate, so the gate must outlive the worker. The tests declare it
        // before the command for that reason.
        return [&gate](CompileJob job, const ProgressProc& progress) {
            return CompileBook(std::move(job), [&](const QString& stage, int steps) {
                // The answer is taken before the wait. A Cancel clicked while the worker is held
                // therefore reaches CompileBook only with a later report, and after the last
                // report it comes too late to stop the book.
                const bool goOn = progress(stage, steps);
                if (stage == gate.stage)
                    gate.open.acquire();
                return goOn;
            });
        };
    }

private slots:
    // Runs before each test. Assigning the new folder destroys the previous QTemporaryDir, which
    // removes that test's files.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void barEndsAtFortyStepsPastTheFiles_data()
    {
        QTest::addColumn<int>("files");
        QTest::newRow("three files") << 3;
        QTest::newRow("no file") << 0;
    }
    void barEndsAtFortyStepsPastTheFiles()
    {
        QFETCH(int, files);
        const CompileJob job = Job(files);
        TTProgress worker([&job](TTProgress& thread) {
            CompileBook(job,
                        [&thread](const QString& stage, int steps) { return thread.ReportProgress(stage, steps); });
        });
        TfrmBar bar;
        QCOMPARE(bar.size(), QSize(522, 81));
        bar.StartWork(files + 100, QStringLiteral("Initializing..."), &worker, QStringLiteral("Cancel"));
        QCOMPARE(bar.exec(), int(QDialog::Accepted));
        const auto* proBar = bar.findChild<QProgressBar*>(QStringLiteral("proBar"));
        QCOMPARE(proBar->maximum(), files + 100);
        // The bar stops short of its maximum: three files give 43 of 103, no file gives 40 of 100.
        QCOMPARE(proBar->value(), files + 40);
        QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("lblIntro"))->text(), QStringLiteral("Finished"));
        QVERIFY(!bar.Cancelled());
    }

    void eachFileShowsHowManyOfTheFilesItIs()
    {
        // The worker stays at the second page until the driver has read the label, so a look every
        // 10 ms can't miss it.
        Gate gate{QStringLiteral("page1.htm")};
        TCompileCommand command(m_messages, nullptr, Gated(gate));
        QString seen;
        ModalDriver driver(QMessageBox::No, [&](QWidget* modal) {
            const auto* label = modal->findChild<QLabel*>(QStringLiteral("lblIntro"));
            // `seen` also makes sure that the gate is opened only once. page1.htm is the second of
            // the three pages, hence "2 of 3".
            if (seen.isEmpty() && label && label->text().endsWith(gate.stage)) {
                seen = label->text();
                gate.open.release();
            }
        });
        QCOMPARE(command.Run(Job(3)), CompileOutcome::Written);
        QCOMPARE(seen, QStringLiteral("2 of 3 files: page1.htm"));
    }

    void workerDoneBeforeTheModalLoopStillClosesTheWindow()
    {
        TTProgress worker([](TTProgress& thread) { thread.ReportProgress(QStringLiteral("Compile Begin"), 10); });
        TfrmBar bar;
        bar.StartWork(100, QStringLiteral("Initializing..."), &worker, QStringLiteral("Cancel"));
        // wait() handles no events on this thread, so the worker has ended before the modal loop
        // begins. exec() must still return and show the 10 steps.
        QVERIFY(worker.wait());
        QCOMPARE(bar.exec(), int(QDialog::Accepted));
        QCOMPARE(bar.findChild<QProgressBar*>(QStringLiteral("proBar"))->value(), 10);
    }

    // A book of thousands of small files must not cost the window an
    // update (and a repaint) per file; every step and the last text arrive.
    void reportsReachTheWindowInBatches()
    {
        constexpr int Files = 2000;
        TTProgress worker([](TTProgress& thread) {
            for (int i = 0; i < Files; ++i)
                thread.ReportProgress(QStringLiteral("page%1.htm").arg(i), 1);
        });
        TfrmBar bar;
        auto* proBar = bar.findChild<QProgressBar*>(QStringLiteral("proBar"));
        int updates = 0;
        // Connected before StartWork so that no change of the value goes uncounted.
        connect(proBar, &QProgressBar::valueChanged, this, [&updates] { ++updates; });
        bar.StartWork(Files + 100, QStringLiteral("Initializing..."), &worker, QStringLiteral("Cancel"));
        QCOMPARE(bar.exec(), int(QDialog::Accepted));
        QCOMPARE(proBar->value(), Files);
        QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("lblIntro"))->text(), QStringLiteral("page1999.htm"));
        // 2000 reports may cause fewer than 200 changes of the bar, while the value above shows
        // that no step was lost.
        QVERIFY2(updates < Files / 10, qPrintable(QStringLiteral("%1 updates").arg(updates)));
    }

    void cancelWhilePackingClosesAtOnceAndWritesNothing()
    {
        WriteFile(Book(), "the old book");
        Gate gate{QStringLiteral(" Save complete")};
        TCompileCommand command(m_messages, nullptr, Gated(gate));
        ModalDriver driver(QMessageBox::Yes, CancelAt(gate.stage));
        // Returns while the worker still waits at the gate: Cancel does not wait.
        QCOMPARE(command.Run(Job(3)), CompileOutcome::Stopped);
        // Opened only after Run has returned. If Run waited for the worker, the test would hang
        // above.
        gate.open.release();
        command.WaitForWorker();
        QCOMPARE(ReadAll(Book()), QByteArray("the old book"));
        // Hidden files are listed too, so a partial file left beside the old book would show up.
        QCOMPARE(QDir(Path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{"book"});
        QVERIFY(driver.boxes.isEmpty());
    }

    // The outcome is Stopped although the book gets written: the worker had already made its
    // "Finished" report when Cancel was clicked, and that report's answer was to go on.
    void cancelAfterFinishedStillWritesTheBookButAsksNothing()
    {
        Gate gate{QStringLiteral("Finished")};
        TCompileCommand command(m_messages, nullptr, Gated(gate));
        ModalDriver driver(QMessageBox::Yes, CancelAt(gate.stage));
        QCOMPARE(command.Run(Job(2)), CompileOutcome::Stopped);
        gate.open.release();
        // The file may be looked at only once the worker has ended.
        command.WaitForWorker();
        QVERIFY(ReadAll(Book()).startsWith(FakeViewer));
        QVERIFY(QFileInfo(Book()).isExecutable());
        QVERIFY(driver.boxes.isEmpty());
    }

    void compileErrorIsShownOnceWithoutTheQuestion()
    {
        CompileJob job = Job(2);
        job.ViewerImagePath = Path(QStringLiteral("missing/interface.dll"));
        TCompileCommand command(m_messages, nullptr);
        ModalDriver driver(QMessageBox::Ok);
        QCOMPARE(command.Run(std::move(job)), CompileOutcome::Failed);
        // Exactly one box means that the question whether to open the book did not follow the
        // error.
        QCOMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes[0].caption, QStringLiteral("Notice"));
        QVERIFY2(driver.boxes[0].text.contains(QStringLiteral("missing/interface.dll")),
                 qPrintable(driver.boxes[0].text));
        QVERIFY(!QFile::exists(Book()));
    }

    void yesStartsTheNewBook()
    {
        TCompileCommand command(m_messages, nullptr);
        ModalDriver driver(QMessageBox::Yes);
        QCOMPARE(command.Run(Job(2)), CompileOutcome::Written);
        QCOMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes[0].text, m_messages.GetMsg(QStringLiteral("Complie_OK")));
        QCOMPARE(driver.boxes[0].icon, QMessageBox::Information);
        // The book runs as a process of its own, so its ".ran" file is awaited for up to 10
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Book() + QStringLiteral(".ran")), 10000);
    }

    // The last message says what the compile left out.
    void theQuestionSaysWhatWasLeftOut()
    {
        TCompileCommand command(m_messages, nullptr);
        CompileJob job = Job(2);
        job.IncludeList << Path(QStringLiteral("src/gone.htm"));  // listed, then removed
        ModalDriver driver(QMessageBox::No);
        QCOMPARE(command.Run(std::move(job)), CompileOutcome::Written);
        QCOMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes[0].text, QStringLiteral("The book was compiled. Open it now?"));
        // The same question carries the Information icon when nothing was left out.
        QCOMPARE(driver.boxes[0].icon, QMessageBox::Warning);
        QVERIFY2(driver.boxes[0].details.contains(QStringLiteral("One file or folder was left out")),
                 qPrintable(driver.boxes[0].details));
        QVERIFY2(
            driver.boxes[0].details.contains(Path(QStringLiteral("src/gone.htm")) + QStringLiteral(": is not there")),
            qPrintable(driver.boxes[0].details));
    }

    void noLeavesEverythingAsItWas()
    {
        TCompileCommand command(m_messages, nullptr);
        const CompileJob job = Job(2);
        ModalDriver driver(QMessageBox::No);
        QCOMPARE(command.Run(job), CompileOutcome::Written);
        QCOMPARE(driver.boxes.size(), 1);
        // Gives a wrongly started book time to leave its ".ran" file, which the next check would
        // find.
        QTest::qWait(300);
        QCOMPARE(QDir(Path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{"book"});
        // The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(QDir(Path(QStringLiteral("src"))).entryList(QDir::Files), (QStringList{"page0.htm", "page1.htm"}));
    }

    void newCompileWaitsForTheCancelledOne()
    {
        Gate gate{QStringLiteral(" Save complete")};
        // Guards `events`, which the workers append to. It is not held during a compile.
        QMutex lock;
        QStringList events;
        // Atomic because the worker raises it while the driver reads it on the main thread.
        std::atomic_int runs = 0;
        TCompileCommand command(m_messages, nullptr, [&](CompileJob job, const ProgressProc& progress) {
            const int run = ++runs;
            {
                QMutexLocker hold(&lock);
                events << QStringLiteral("start %1").arg(run);
            }
            // Only the first run is gated. The gate is opened once, so a second run through it
            // would wait for good.
            const CompileResult result = run == 1 ? Gated(gate)(std::move(job), progress)
                                                  : CompileBook(std::move(job), progress);
            QMutexLocker hold(&lock);
            events << QStringLiteral("end %1").arg(run);
            return result;
        });
        bool sawStopping = false;
        ModalDriver driver(QMessageBox::No, [&](QWidget* modal) {
            auto* bar = qobject_cast<TfrmBar*>(modal);
            if (!bar)
                return;
            // The second compile reports this stage too, and `runs == 1` keeps it from being
            // cancelled as well.
            if (bar->findChild<QLabel*>(QStringLiteral("lblIntro"))->text() == gate.stage && runs == 1)
                QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
            else if (!bar->findChild<QPushButton*>(QStringLiteral("Button1"))->isEnabled() && !sawStopping) {
                // A disabled button is the sign that the second window is waiting for the first
                // worker. Only then may that worker go on, so the wait is really put to the test.
                sawStopping = true;
                gate.open.release();
            }
        });
        QCOMPARE(command.Run(Job(2)), CompileOutcome::Stopped);
        QCOMPARE(command.Run(Job(2)), CompileOutcome::Written);
        QVERIFY(sawStopping);
        QCOMPARE(events, (QStringList{"start 1", "end 1", "start 2", "end 2"}));
    }

    void closingWaitsForTheCancelledWorker()
    {
        Gate gate{QStringLiteral(" Save complete")};
        std::atomic_bool ended = false;
        // Held by pointer so that the test can destroy the command at a chosen moment.
        auto command = std::make_unique<TCompileCommand>(
            m_messages, nullptr, [&](CompileJob job, const ProgressProc& progress) {
                const CompileResult result = Gated(gate)(std::move(job), progress);
                ended = true;
                return result;
            });
        ModalDriver driver(QMessageBox::Yes, CancelAt(gate.stage));
        QCOMPARE(command->Run(Job(2)), CompileOutcome::Stopped);
        QVERIFY(!ended);
        // Another thread has to open the gate, since reset() below blocks this one until the
        // worker ends.
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.open.release();
        });
        command.reset();
        // Set by the worker after its compile returned, so it is true here only if the destructor
        // waited.
        QVERIFY(ended);
        opener.join();
        QVERIFY(!QFile::exists(Book()));
    }
};

PW_UI_TEST(CompileProgressTest)

}  // namespace pw::test

#include "CompileProgressTest.moc"
