// Command-line parsing for the viewer.
#include "viewer/ViewerArguments.h"

#include "Error.h"

namespace pw::viewer {

// Walks the arguments once from left to right and fills a ViewerArguments; the first mistake
// throws Error, so no half-filled result gets out. Options with a value fetch it through the
// `value` helper, which moves the loop index on. What matches no option and has no leading dash is
// the book, and so is a lone "-". ViewerUsage is separate and shares no state with the parser.
ViewerArguments ParseViewerArguments(const QStringList& arguments)
{
    ViewerArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Takes the next argument as it stands, even one with a leading dash. With --page at index
        // 0 it answers index 1, and the loop goes on at 2. `argument` still refers to the option,
        // so the error names the right one.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw Error(QStringLiteral("%1 needs a value").arg(argument));
            return arguments[++i];
        };
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            parsed.Help = true;
        else if (argument == QLatin1String("--version"))
            parsed.Version = true;
        else if (argument == QLatin1String("--page"))
            parsed.Page = value();
        else if (argument == QLatin1String("--render"))
            parsed.RenderPath = value();
        else if (argument == QLatin1String("--ignore-signature"))
            parsed.IgnoreSignature = true;
        else if (argument == QLatin1String("--render-window")) {
            parsed.RenderPath = value();
            parsed.RenderWindow = true;
        } else if (argument.startsWith(u'-') && argument.size() > 1)
            throw Error(QStringLiteral("Unknown option %1 (see --help)").arg(argument));
        else if (!parsed.BookPath.isEmpty())
            throw Error(QStringLiteral("Only one book can be opened at a time"));
        else
            parsed.BookPath = argument;
    }
    return parsed;
}

QString ViewerUsage(const QString& programName)
{
    // The four backslashes print as two, which a POSIX shell reads as one inside double quotes,
    // giving the entry docs\intro.html.
    return QStringLiteral(
               "Usage: %1 [BOOK] [--page ENTRY] [--render FILE.png]\n"
               "Shows a Pagewright book: the one behind this program, or BOOK.\n\n"
               "  --page ENTRY       open the book's file ENTRY (for example \"docs\\\\intro.html\") first\n"
               "  --render FILE.png  render the first page into FILE.png once it has loaded, print\n"
               "                     its title and exit\n"
               "  --render-window FILE.png  the same with the whole window (for screenshots)\n"
               "  --probe            start the window system, then exit 0: the book starter's\n"
               "                     test of whether this viewer can run here\n"
               "  --ignore-signature open the book even though its signature fails\n"
               "  --help             show this text\n"
               "  --version          show the version\n")
        .arg(programName);
}

}  // namespace pw::viewer
