// pwbook: Pagewright's command line.
#include "Error.h"
#include "app/AppConstants.h"
#include "cli/CommandDocs.h"
#include "cli/CommandTable.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace {

using namespace pw::cli;

// Matches at any position, so a help flag wins over whatever else was typed.
bool AsksForHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

void Print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

// `pwbook help [COMMAND]`, and the generated manual page and completion the
// build installs.
int Help(const QStringList& args)
{
    // The whole list is compared, so "--man" followed by another word is looked up as a command
    // instead.
    if (args == QStringList{"--man"})
        Print(ManPage());
    else if (args == QStringList{"--bash-completion"})
        Print(BashCompletion());
    else if (args.isEmpty())
        Print(OverviewHelp());
    else if (const Command* command = CommandFor(args); command && args.size() == NameWords(*command))
        Print(CommandHelp(*command));
    else
        throw pw::Error(QStringLiteral("No command \"%1\" (see pwbook --help)").arg(args.join(u' ')));
    return Success;
}

// Needs at least one argument, because args[0] is read when no command matches; main handles the
// empty list beforehand.
int Run(const QStringList& args)
{
    const Command* command = CommandFor(args);
    if (!command) {
        // "key" alone, or with a verb it does not know: the usage of "key new".
        const auto begins = std::find_if(Commands().begin(), Commands().end(), [&](const Command& each) {
            return NameWords(each) > 1 && each.Name.section(u' ', 0, 0) == args[0];
        });
        // The end iterator must not be dereferenced, so a failed search becomes null, which
        // selects the "Unknown command" message below.
        const Command* sharing = begins == Commands().end() ? nullptr : &*begins;
        if (sharing && AsksForHelp(args)) {
            Print(CommandHelp(*sharing));
            return Success;
        }
        throw pw::Error(sharing ? QStringLiteral("Usage: %1").arg(UsageLine(*sharing))
                                : QStringLiteral("Unknown command \"%1\" (see pwbook --help)").arg(args[0]));
    }
    // Drops as many words as the name has: for "key new x", a two-word name leaves only "x".
    const QStringList rest = args.mid(NameWords(*command));
    // Tested before the command starts, so asking for help never does any of its work.
    if (AsksForHelp(rest)) {
        Print(CommandHelp(*command));
        return Success;
    }
    // A table entry without a function of its own is answered by Help.
    return command->Run ? command->Run(rest) : Help(rest);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        // Without arguments the overview goes to stderr with a failure status, whereas --help
        // prints it to stdout and succeeds.
        std::fputs(OverviewHelp().toUtf8().constData(), stderr);
        return Failure;
    }
    // Options standing first are handled here, since Run would look them up as command names.
    if (args[0] == u"--help" || args[0] == u"-h")
        return Help({});
    if (args[0] == u"--version") {
        std::printf("pwbook %s\n", qPrintable(pw::AppInfo().Version));
        return Success;
    }
    // Only pw::Error becomes a message and a failure status; other exceptions pass through.
    try {
        return Run(args);
    } catch (const pw::Error& error) {
        std::fprintf(stderr, "pwbook: %s\n", error.what());
        return Failure;
    }
}
