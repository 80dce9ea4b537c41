// pwbook: Pagewright's command line.
#include "Error.h"
#include "cli/Commands.h"
#include "text/AppConstants.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <map>

namespace {

const char Help[] = R"(Usage: pwbook COMMAND ...
Turns a folder of web pages into a book program, and reads books and projects.

  build SOURCE_DIR -o BOOK [--level default|none|fastest|smallest] [--toc auto]
        [--save-project FILE.ebp] [--include-hidden] [--viewer FILE] [--quiet]
                       scan a folder and compile it into a book; hidden files
                       and editor backups (~) are left out unless included
  compile PROJECT [-o BOOK] [--allow-outside] [--viewer FILE] [--quiet]
                       compile a saved project (a legacy XML project is
                       converted and its source folder scanned); a project
                       whose files, book, icon or splash picture lie outside
                       its source folder is refused unless allowed
  info FILE            the settings of a book or project, as JSON, with its
                       EntryCount; a legacy XML project shows its converted
                       settings and no EntryCount
  list FILE            one line per entry: name, stored size, plain size, search mark
  extract BOOK DIR     unpack every file of a book below DIR
  toc FILE             the table of contents, indented by level

  --help, --version
)";

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command.isEmpty() || command == u"--help" || command == u"-h") {
        std::fputs(Help, command.isEmpty() ? stderr : stdout);
        return command.isEmpty() ? 2 : 0;
    }
    if (command == u"--version") {
        std::printf("pwbook %s\n", qPrintable(pw::AppInfo().Version));
        return 0;
    }
    const std::map<QString, std::function<int(const QStringList&)>> commands = {
        {"build", pw::cli::Build}, {"compile", pw::cli::Compile}, {"info", pw::cli::Info},
        {"list", pw::cli::List},   {"extract", pw::cli::Extract}, {"toc", pw::cli::Toc},
    };
    const auto found = commands.find(command);
    if (found == commands.end()) {
        std::fprintf(stderr, "pwbook: unknown command \"%s\" (see pwbook --help)\n", qPrintable(command));
        return 2;
    }
    try {
        return found->second(args.mid(1));
    } catch (const pw::Error& error) {
        std::fprintf(stderr, "pwbook: %s\n", error.what());
        return 1;
    }
}
