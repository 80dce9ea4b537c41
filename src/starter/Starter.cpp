// Choosing the reader: the rich viewer the book carries where it can run,
// the browser reader everywhere else.
#include "starter/Starter.h"

#include "format/BookArchive.h"
#include "format/BookSignature.h"
#include "format/Codec.h"
#include "format/EntryNames.h"
#include "format/FormatError.h"
#include "starter/BrowserReader.h"
#include "starter/ProgramImage.h"
#include "starter/StarterArguments.h"
#include "starter/StarterPlatform.h"
#include "starter/ViewerCache.h"
#include "starter/ViewerLaunch.h"
#include "starter/serve/SessionPlatform.h"

#include <cstdio>

namespace pw {

namespace {

void Print(FILE* stream, const std::string& text)
{
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
}

// Why no book opens, to a reader who must hear it (on Windows, without a
// console, in a message box): a program cut short or with bytes behind it is
// a damaged book, named by its real file, when it is this starter's own file
// or carries the starter's mark (any other program named is no book); the
// starter alone says what it is.
void TellUnreadable(const StarterOptions& options, const std::string& error)
{
    if (ShapeOfProgram(options.bookPath) == ProgramShape::Other
        && (!options.bookNamed || CarriesBookMark(options.bookPath))) {
        const std::string prefix = options.bookPath + " is not a Pagewright book: ";
        const std::string reason = error.starts_with(prefix) ? error.substr(prefix.size()) : error;
        serve::Complain("The book " + RealPath(options.bookPath) + " is damaged and cannot be opened (" + reason
                        + ").");
        return;
    }
    if (!options.bookNamed) {
        Print(stdout,
              "This is the Pagewright book starter. It opens the book it is part of; "
              "name a book to open another one.\n");
        Print(stdout, StarterUsage("pwstarter"));
    }
    serve::Complain(error);
}

// The viewer program the book carries, written to the cache folder; empty
// with `error` when there is none or it cannot be written.
std::string PrepareViewer(const BookArchive& book, std::string& error)
{
    ByteVector stored;
    if (!book.ReadRecord(entry::Viewer, stored, error)) {
        error = "This book carries no book viewer";
        return {};
    }
    try {
        const ByteVector image = codec::Decompress(stored);
        return CacheViewer(image, ViewerCacheFolder(), error).value_or(std::string());
    } catch (const FormatError& damage) {
        error = std::string("The book viewer in this book is damaged: ") + damage.what();
        return {};
    }
}

// The rich viewer, ready to start, when it can run here; empty with the
// reason in `error` when it cannot.
std::string RunnableViewer(const BookArchive& book, const StarterOptions& options, std::string& error)
{
    if (options.reader == ReaderChoice::Automatic && !ViewerMayRun(error))
        return {};
    const std::string viewer = PrepareViewer(book, error);
    std::string diagnostics;
    if (viewer.empty() || ViewerRuns(viewer, diagnostics))
        return viewer;
    error = "The book viewer cannot run on this system:\n" + diagnostics;
    return {};
}

// Tells who signed the book; false, saying why, when its signature fails
// and the reader did not insist.
bool AcceptSignature(const BookArchive& book, const StarterOptions& options)
{
    const signature::SignatureState state = signature::CheckBookSignature(book);
    if (state.verdict == signature::Verdict::Failed && !options.ignoreSignature) {
        Print(stderr, RealPath(options.bookPath) + ": this book is not opened, since its signature fails: "
                          + state.problem + ".\nStart it with --ignore-signature to read it all the same.");
        return false;
    }
    if (!options.check) {
        Print(stdout, state.Line());
        std::fflush(stdout);  // before the viewer may replace this process
    }
    return true;
}

// What --check prints: the reader chosen, and why.
int TellChoice(const std::string& viewer, const std::string& error)
{
    Print(stdout, viewer.empty() ? "browser: " + error : "viewer: " + viewer);
    return StarterOk;
}

// The book `options` name with its signature accepted; null, the reader
// told why, when it cannot be opened or its signature fails.
std::unique_ptr<BookArchive> OpenAcceptedBook(const StarterOptions& options)
{
    std::string error;
    std::unique_ptr<BookArchive> book = BookArchive::Open(options.bookPath, error);
    if (!book) {
        TellUnreadable(options, error);
        return nullptr;
    }
    return AcceptSignature(*book, options) ? std::move(book) : nullptr;
}

int OpenBook(const StarterOptions& options)
{
    const std::unique_ptr<BookArchive> book = OpenAcceptedBook(options);
    if (!book)
        return StarterBadBook;
    std::string error;
    std::string viewer;
    if (options.serve.empty() && options.reader != ReaderChoice::Browser)
        viewer = RunnableViewer(*book, options, error);
    else
        error = options.serve.empty() ? "--browser was given" : "--serve was given";
    if (options.check)
        return TellChoice(viewer, error);
    if (!viewer.empty())
        // The viewer must be given the file, not a link that would name the viewer itself once it runs.
        error = ExecViewer(viewer, RealPath(options.bookPath), options);
    if (options.reader == ReaderChoice::Viewer) {
        serve::Complain(error);  // asked for, so the reader sees why it cannot run
        return StarterBadBook;
    }
    return RunBrowserReader(*book, options);
}

}  // namespace

int ReadBookFromOutside(const StarterOptions& options, const std::string& viewer)
{
    const std::unique_ptr<BookArchive> book = OpenAcceptedBook(options);
    if (!book)
        return StarterBadBook;
    if (viewer.empty())
        return RunBrowserReader(*book, options);
    serve::Complain(ExecViewer(viewer, RealPath(options.bookPath), options));
    return StarterBadBook;
}

int RunStarter(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    StarterOptions options;
    try {
        options = ParseStarterArguments(arguments, SelfPath());
    } catch (const FormatError& error) {
        serve::Complain(error.what());
        return StarterBadUsage;
    }
    if (options.help) {
        Print(stdout, StarterUsage(argc > 0 ? argv[0] : "BOOK"));
        return StarterOk;
    }
    if (options.version) {
        Print(stdout, "Pagewright book starter " PW_VERSION);
        return StarterOk;
    }
    return OpenBook(options);
}

}  // namespace pw
