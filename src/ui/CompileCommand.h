// TCompileCommand: the compile command: the worker, the progress window, the
// error or the offer to open the new book.
#pragma once

#include "compile/CompileBook.h"

#include <functional>
#include <memory>

class QWidget;

namespace pw {

class TCustomLang;
class TTProgress;

// Keeps the compile worker of one main window. One compile at a time: a
// worker still finishing after "Cancel" is waited for before the next one
// starts and when the command is destroyed (the program closing). GUI thread
// only; `messages` and `owner` must outlive the command.
class TCompileCommand final {
public:
    // What runs on the worker: CompileBook, or a stand-in with its contract.
    using CompileRoutine = std::function<CompileResult(CompileJob, const ProgressProc&)>;

    TCompileCommand(const TCustomLang& messages, QWidget* owner, CompileRoutine compile = CompileBook);
    ~TCompileCommand();

    // Builds the book of `job` on a worker while the progress window is shown
    // modally; `job` must hold no file tree any more (see MarkStartPage).
    // When the book is written, asks "Complie_OK" ("dlgCompiled", with what
    // was left out and the warnings) and on Yes starts the book.
    // A failure is shown once, captioned "Note". Returns what became of the
    // compile; Stopped after "Cancel", whatever the worker still does.
    CompileOutcome Run(CompileJob job);

    // Waits for a worker that is still finishing, showing the progress window
    // in its stopping state meanwhile. Returns at once when there is none.
    void WaitForWorker();

private:
    void AskToOpen(const QString& book, const CompileResult& result);

    const TCustomLang& m_messages;
    QWidget* m_owner;
    CompileRoutine m_compileRoutine;
    std::unique_ptr<TTProgress> m_worker;
};

}  // namespace pw
