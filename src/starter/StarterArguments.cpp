// Parsing the starter's command line.
#include "starter/StarterArguments.h"

#include "format/FormatError.h"

namespace pw {

namespace {

// Turns the argument list into a StarterOptions in one pass from left to right, and holds the help
// text that describes the same options. Force records a reader choice and throws when the other
// one was already made; repeating the same choice is harmless. Bad usage leaves the parser as a
// FormatError, so no half-filled options reach the caller.
void Force(StarterOptions& options, ReaderChoice reader)
{
    if (options.reader != ReaderChoice::Automatic && options.reader != reader)
        throw FormatError("--viewer and --browser cannot be given together");
    options.reader = reader;
}

}  // namespace

StarterOptions ParseStarterArguments(const std::vector<std::string>& arguments, const std::string& selfPath)
{
    StarterOptions options;
    // The pass does not stop at --help or --version, so a bad argument after either still throws.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves i on to the value, so the loop does not see it again as an argument. The value is
        // taken as it stands, even with a leading dash: "--page --check" sets page to "--check"
        // and leaves check false.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw FormatError(argument + " needs a value");
            return arguments[++i];
        };
        // The exact names must be tested before the leading dash, which catches whatever option is
        // left, a lone "-" included. Only then can an argument be the book.
        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--version")
            options.version = true;
        else if (argument == "--page")
            options.page = value();
        else if (argument == "--viewer")
            Force(options, ReaderChoice::Viewer);
        else if (argument == "--browser")
            Force(options, ReaderChoice::Browser);
        else if (argument == "--serve")
            options.serve = value();
        else if (argument == "--render")
            options.render = value();
        else if (argument == "--check")
            options.check = true;
        else if (argument == "--ignore-signature")
            options.ignoreSignature = true;
        else if (argument.starts_with("-"))
            throw FormatError("Unknown option " + argument + "; --help lists the options");
        else if (options.bookNamed)
            throw FormatError("Only one book can be opened at a time");
        else
            options.bookPath = argument, options.bookNamed = true;
    }
    // bookNamed stays false here, which lets later code tell the starter's own file from a book
    // the reader named.
    if (!options.bookNamed)
        options.bookPath = selfPath;
    return options;
}

std::string StarterUsage(const std::string& programName)
{
    return "Usage: " + programName
        + " [BOOK] [options]\n"
          "Opens a Pagewright book: in the book viewer where it can run, else in the web browser.\n"
          "Without BOOK it opens the book it is part of.\n\n"
          "  --page ENTRY          open the book's file ENTRY first (for example \"chapter2\\\\intro.htm\")\n"
          "  --viewer              use the book viewer; fail when it cannot run\n"
          "  --browser             use the web browser\n"
          "  --serve [ADDRESS:]PORT  serve the book to other machines over HTTP, open no browser\n"
          "  --render FILE.png     render the first page in the book viewer into FILE.png, then exit\n"
          "  --check               say which reader would show the book, and why, then exit\n"
          "  --ignore-signature    open the book even though its signature fails\n"
          "  --help                show this help\n"
          "  --version             show the version\n";
}

}  // namespace pw
