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

  build SOURCE_DIR [-o BOOK] [--level default|none|fastest|smallest]
        [--start PAGE] [--toc folders|links] [--save-project FILE.ebp]
        [--include-hidden] [--platform linux|windows] [--viewer FILE]
        [--title TEXT] [--author NAME] [--copyright TEXT] [--icon PICTURE]
        [--splash BMP|JPEG] [--allow copy,print,source] [--leave-out]
        [--sign KEYFILE] [--strict] [--quiet]
                       scan a folder and compile it into a book (by default
                       SOURCE_DIR/eBook); hidden files and editor backups (~)
                       are left out unless included; the start page chosen
                       or named; contents by folders, or by links from the
                       start page; --platform windows makes a book for
                       Windows readers, named BOOK.exe; who made the book
                       and what its readers may copy, print or view;
                       --sign signs it with a secret key file
  compile PROJECT [-o BOOK] [--platform linux|windows] [--allow-outside]
        [--viewer FILE] [--leave-out] [--sign KEYFILE] [--strict] [--quiet]
                       compile a saved project (a legacy XML project is
                       converted and its source folder scanned) for the
                       system it names, or the one given; a project
                       whose files, book, icon or splash picture lie outside
                       its source folder is refused unless allowed
  check SOURCE_DIR|PROJECT [--json] [--strict]
                       what will not work in the book: missing files, bad
                       fragments, network loads, unreached pages ...; exit
                       status 2 on errors, 1 on warnings with --strict
                       (build and compile run it first and sum it up, one
                       line per cause; errors stop them unless --leave-out
                       leaves those files out; --strict stops on warnings;
                       --quiet prints errors only)
  info FILE            the settings of a book or project, as JSON, with its
                       EntryCount; a legacy XML project shows its converted
                       settings and no EntryCount
  list FILE            one line per entry: name, stored size, plain size, search mark
  extract BOOK DIR     unpack every file of a book below DIR; a damaged file
                       stops it with exit status 2 and is not written
  verify BOOK [--key PUBFILE] [--json]
                       check every entry of a book against its digest and
                       every compressed one against its own check, and its
                       signature (with --key: that it is the key's); names
                       what is damaged; exit status 0 when sound, 2 if not
  toc FILE             the table of contents, indented by level
  search BOOK QUERY [--json] [--limit N]
                       the pages holding every word or "exact phrase" of
                       QUERY, best first, with the text around the match

  key new NAME [-o KEYFILE]
                       make a signing key pair: the secret key file
                       (NAME.pwkey, readable by you alone) and the public
                       key file beside it (KEYFILE.pub) for readers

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
        {"build", pw::cli::Build}, {"compile", pw::cli::Compile}, {"check", pw::cli::Check},
        {"info", pw::cli::Info},   {"list", pw::cli::List},       {"extract", pw::cli::Extract},
        {"toc", pw::cli::Toc},     {"search", pw::cli::Search},   {"verify", pw::cli::Verify},
        {"key", pw::cli::Key},
    };
    const auto found = commands.find(command);
    if (found == commands.end()) {
        std::fprintf(stderr, "pwbook: unknown command \"%s\" (see pwbook --help)\n", qPrintable(command));
        return 2;
    }
    try {
        return found->second(args.mid(1));
    } catch (const pw::DamageError& damage) {
        std::fprintf(stderr, "pwbook: %s\n", damage.what());
        return 2;
    } catch (const pw::Error& error) {
        std::fprintf(stderr, "pwbook: %s\n", error.what());
        return 1;
    }
}
