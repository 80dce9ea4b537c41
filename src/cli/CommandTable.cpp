// pwbook's commands and options, and the help texts made from them.
#include "cli/CommandTable.h"

#include "cli/Commands.h"

namespace pw::cli {

// Defines the option constants, gathers pointers to them into one table of commands, and renders
// usage lines and help pages from it. Each constant is a Qt command line option that carries the
// kind of its value, so one object serves parser and help text. Commands() builds the table on
// first use, and CommandFor hands out pointers into it. The text functions turn a command into
// words, one per bracketed option, before Wrapped lays them out, so an option stays beside its
// value. The table copies BookOptions, so Commands() must not run before these constants are
// initialized.
Option::Option(const QStringList& names, const QString& description, const QString& valueName, ValueKind kind,
               const QStringList& choices, const QString& defaultValue)
    : QCommandLineOption(names, description, valueName, defaultValue), Kind(kind), Choices(choices)
{}

// Shares its names with KeyOutputOption. The two never meet in one parser, because Parse adds only
// the options of the command being run and no command lists both.
const Option OutputOption({"o", "output"}, "The book file to write.", "BOOK", ValueKind::File);
const Option ViewerOption({"viewer"},
                          "Put the bare viewer program FILE in front of the book, without the starter. By default "
                          "a book begins with the static starter pwstarter and carries the viewer interface.dll, "
                          "both taken from beside pwbook.",
                          "FILE", ValueKind::File);
const Option QuietOption({"quiet"}, "Show no progress bar, and of the check's findings only the errors.");
// With a default word, parser.value() gives "default" when the option is missing, so Build can
// pass it on unasked. The words accepted are those LevelNamed lists, so a new level has to be
// added in both places.
const Option LevelOption({"level"}, "Compression: default (a good balance), none, fastest or smallest.", "LEVEL",
                         ValueKind::Choice, {"default", "none", "fastest", "smallest"}, "default");
const Option SaveProjectOption({"save-project"}, "Also save the settings as a project that can be opened later.",
                               "FILE.ebp", ValueKind::Project);
const Option BookIdOption({"book-id"}, "The book's id, kept across editions (readers' bookmarks and places follow it).",
                          "ID", ValueKind::Text);
const Option TocOption({"toc"},
                       "A table of contents: folders (or auto) from the folders and the pages' titles; links in "
                       "reading order from the start page.",
                       "MODE", ValueKind::Choice, {"folders", "links", "auto"});
const Option StartOption({"start"},
                         "The start page, below the source folder (by default index.html or the first "
                         "page found).",
                         "PAGE", ValueKind::File);
const Option PlatformOption({"platform"},
                            "The system the book is for: linux (the default) or windows. A Windows book begins "
                            "with the Windows starter, opens in the reader's web browser and is named BOOK.exe.",
                            "SYSTEM", ValueKind::Choice, {"linux", "windows"});
const Option JsonOption({"json"}, "Answer as JSON.");
const Option StrictOption({"strict"}, "Treat the check's warnings as failures.");
const Option IncludeHiddenOption({"include-hidden"}, "Also pack hidden files and editor backups (names ending in ~).");
const Option AllowOutsideOption({"allow-outside"},
                                "Compile a project whose files, book, icon or splash picture lie outside its "
                                "source folder.");
const Option LimitOption({"limit"}, "Show at most N pages.", "N", ValueKind::Text, {}, "20");
const Option StdinOption({"stdin"},
                         "Read the queries from standard input, one a line, and answer each in turn "
                         "(with --json, one JSON line each).");
const Option KeyOption({"key"}, "The public key file the book must be signed with.", "PUBFILE", ValueKind::PublicKey);
const Option SignOption({"sign"}, "Sign the book with the secret key in KEYFILE.", "KEYFILE", ValueKind::SecretKey);
const Option LeaveOutOption({"leave-out"},
                            "Leave out the files and folders that cannot go into the book, rather than write no "
                            "book.");
const Option TitleOption({"title"}, "The book's title, shown in its window's title bar.", "TEXT", ValueKind::Text);
const Option AuthorOption({"author"}, "The author the book's About dialog names.", "NAME", ValueKind::Text);
const Option CopyrightOption({"copyright"}, "The copyright line of the About dialog.", "TEXT", ValueKind::Text);
const Option IconOption({"icon"}, "The book's icon, made from any picture.", "FILE", ValueKind::Picture);
const Option SplashOption({"splash"}, "A BMP or JPEG picture shown while the book opens.", "FILE", ValueKind::Picture);
// Five choices are one more than OptionSynopsis spells out, so the usage line shows [--allow
// LIST]. They are ready combinations, not the full set: AllowReaders takes the words one by one,
// in any order.
const Option AllowOption({"allow"}, "What readers may do, comma-separated: copy, print, source.", "LIST",
                         ValueKind::Choice, {"copy", "print", "source", "copy,print", "copy,print,source"});
const Option KeyOutputOption({"o", "output"}, "The secret key file to write (by default NAME.pwkey).", "KEYFILE",
                             ValueKind::SecretKey);
// Same name as ViewerOption but without a value: in read the word after --viewer can be the book,
// while build takes it as the viewer file.
const Option InstalledViewerOption({"viewer"},
                                   "Open the book in the rich viewer installed with pwbook rather than in the web "
                                   "browser.");
const Option ServeOption({"serve"},
                         "Serve the book to other machines' browsers on PORT (of ADDRESS, or of every address) "
                         "rather than open it here.",
                         "[ADDRESS:]PORT", ValueKind::Text);
const Option PageOption({"page"}, "The page to open first, by its name in the book.", "ENTRY", ValueKind::Text);
const Option IgnoreSignatureOption({"ignore-signature"}, "Open a book whose signature fails all the same.");
// The default is a loopback address, so a shelf started without --listen is reached only from this
// machine.
const Option ListenOption({"listen"}, "Serve on PORT of ADDRESS (of every address without one).", "[ADDRESS:]PORT",
                          ValueKind::Text, {}, "127.0.0.1:8080");
const Option PrefixOption({"prefix"}, "Serve every address below PATH, for a reverse proxy that forwards PATH.", "PATH",
                          ValueKind::Text);
const Option IgnoreSignaturesOption({"ignore-signatures"}, "Serve books whose signature fails all the same.");
const Option MaxOpenOption({"max-open"}, "Keep at most N books open at once.", "N", ValueKind::Text, {}, "32");
const Option CacheMemoryOption({"cache-mb"}, "Keep at most MB megabytes of the books' decoded files in memory.", "MB",
                               ValueKind::Text, {}, "256");

namespace {

// The options ApplyBookOptions handles. MakeCommands splices them into build's options between
// --viewer and --sign, which is where its help shows them. The list holds addresses of the
// constants above, which live until the program ends, so nothing has to be freed.
const QList<const Option*> BookOptions = {&TitleOption, &AuthorOption, &CopyrightOption,
                                          &IconOption,  &SplashOption, &AllowOption};

// Entries appear in OverviewHelp in this order, and an entry's options in its usage line and help
// in theirs. Listing an option here is what makes Parse accept it for that command.
QList<Command> MakeCommands()
{
    // The flags after an operand's kind are Optional and Repeated: search has QUERY optional
    // because --stdin takes its place, and serve has DIR|BOOK required but repeatable. The entry
    // for help has no function, so its Run is null and must be tested before a call.
    return {
        {"build",
         {{"SOURCE_DIR", ValueKind::Folder}},
         QList<const Option*>{&OutputOption, &LevelOption, &StartOption, &TocOption, &BookIdOption, &SaveProjectOption,
                              &IncludeHiddenOption, &PlatformOption, &ViewerOption}
             + BookOptions + QList<const Option*>{&SignOption, &LeaveOutOption, &StrictOption, &QuietOption},
         "scan a folder and compile it into a book",
         "Scans SOURCE_DIR and compiles it into BOOK (by default SOURCE_DIR/eBook, or eBook.exe for Windows). "
         "Every file goes in but hidden ones (names starting with a dot, and editor backups ending in ~); every "
         "page and text file is marked for search; the start page is index.html, or the first page found.\n\n"
         "The check runs first and is summed up, one line per cause; its errors stop the build unless "
         "--leave-out leaves those files out, and with --strict so do its warnings. On a terminal a progress "
         "bar shows; Ctrl+C cancels and leaves any existing book untouched.",
         Build},
        {"compile",
         {{"PROJECT", ValueKind::Project}},
         {&OutputOption, &PlatformOption, &AllowOutsideOption, &ViewerOption, &SignOption, &LeaveOutOption,
          &StrictOption, &QuietOption},
         "compile a saved project",
         "Compiles a saved project, to the book it names or to -o BOOK, for the system it names or the one "
         "given. A legacy XML project is converted and its source folder scanned. A project may come from "
         "someone else: when it names files to pack, a book, an icon or a splash picture outside its source "
         "folder, they are listed and the project is refused unless --allow-outside is given.",
         Compile},
        {"check",
         {{"SOURCE_DIR|PROJECT", ValueKind::File}},
         {&JsonOption, &StrictOption},
         "what will not work in the book",
         "Reads every included page and style sheet and prints what will not work in the book: missing, "
         "excluded or folder targets, references outside the source folder, fragments without their anchor, "
         "resources loaded from the network (which the readers block), unreached pages, bad contents entries, "
         "files the book cannot hold. One line per finding: PAGE:LINE: LEVEL: REASON (CODE): REFERENCE; with "
         "--json one object (format pagewright-check, version 1). Ends with status 2 on errors, 1 on warnings "
         "with --strict.",
         Check},
        {"info",
         {{"FILE", ValueKind::File}},
         {},
         "the settings of a book or project, as JSON",
         "Prints the settings of a book or project as JSON, with its EntryCount; a legacy XML project shows its "
         "converted settings and no EntryCount.",
         Info},
        {"list",
         {{"FILE", ValueKind::File}},
         {},
         "one line per entry of a book",
         "Prints one line per entry of a book: name, stored size, plain size and search mark.",
         List},
        {"extract",
         {{"BOOK", ValueKind::File}, {"DIR", ValueKind::Folder}},
         {},
         "unpack every file of a book",
         "Unpacks every file of a book below DIR. A file whose bytes are damaged (its compressed data fails its "
         "check, or it differs from the book's digest) stops the unpacking with status 2 and is not written.",
         Extract},
        {"verify",
         {{"BOOK", ValueKind::File}},
         {&KeyOption, &JsonOption},
         "check a book's bytes and signature",
         "Checks every entry of BOOK against its digest, every compressed one through its own check, and its "
         "signature (with --key: that it is that key's); names what is damaged. Ends with status 0 when the book "
         "is sound, 2 if not.",
         Verify},
        {"read",
         {{"BOOK", ValueKind::File}},
         {&InstalledViewerOption, &ServeOption, &PageOption, &IgnoreSignatureOption},
         "read a book without running it",
         "Opens BOOK, made for Linux or Windows, in the web browser as the book itself would (or in the installed "
         "rich viewer with --viewer), without running any of its bytes: a book from someone you do not know can be "
         "read this way, and the book file needs no permission to run. The book's signer is named first; a book "
         "whose signature fails is not opened unless --ignore-signature is given.",
         Read},
        {"serve",
         {{"DIR|BOOK", ValueKind::File, false, true}},
         {&ListenOption, &PrefixOption, &IgnoreSignaturesOption, &MaxOpenOption, &CacheMemoryOption},
         "serve a shelf of books to browsers",
         "Serves every book in the folders DIR and the books BOOK, for Linux or Windows, without running any of "
         "them: a catalogue at /, its JSON at /catalog.json, each book's reader at /b/BOOKID/ and a search of "
         "every book at /search?q=WORDS. Books are opened when first read and closed when least recently used; "
         "a book added to, replaced in or removed from DIR shows at the next request. A file that is no book, is "
         "damaged or whose signature fails is listed with the reason and not served. Nothing is written.",
         Serve},
        {"toc",
         {{"FILE", ValueKind::File}},
         {},
         "the table of contents",
         "Prints the table of contents, indented by level.",
         Toc},
        {"search",
         {{"BOOK", ValueKind::File}, {"QUERY", ValueKind::Text, true}},
         {&JsonOption, &LimitOption, &StdinOption},
         "the pages that answer a query",
         "Prints the pages of BOOK that hold every word or \"exact phrase\" of QUERY, best first, with the text "
         "around the match; letter case and accents do not count. With --json the answer is a JSON object: the "
         "count of pages found, and per page its path, title, snippet and the byte ranges of the matches. With "
         "--stdin the queries come from standard input, one a line, and the book is opened once.",
         Search},
        {"key new",
         {{"NAME", ValueKind::Text}},
         {&KeyOutputOption},
         "make a signing key pair",
         "Makes a signing key named NAME: the secret key file NAME.pwkey (or KEYFILE), readable by its owner "
         "alone and never written over, and the public key file beside it, named the same with .pub added, to "
         "give to readers. A key's name is what its maker typed, not a proof of who that is.",
         Key},
        {"help",
         {{"COMMAND", ValueKind::Text, true}},
         {},
         "how to use pwbook or one of its commands",
         "Shows how to use pwbook, or the options of COMMAND (as COMMAND --help does).",
         nullptr},
    };
}

// Shows an option by the first of its names: OutputOption gives [-o BOOK], QuietOption gives
// [--quiet], and LevelOption, with no more than four choices, gives [--level
// default|none|fastest|smallest].
QString OptionSynopsis(const Option& option)
{
    QString text = TypedNames(option).constFirst();
    if (option.Kind == ValueKind::Choice && option.Choices.size() <= 4)
        text += u' ' + option.Choices.join(u'|');
    else if (!option.valueName().isEmpty())
        text += u' ' + option.valueName();
    return u'[' + text + u']';
}

// `words` in lines of at most `width` characters; lines after the first
// indented by `indent`, or every line by `indent` when `hanging` is false.
QString Wrapped(const QStringList& words, int indent, bool hanging = false, int width = 78)
{
    // out collects finished lines, line the one being filled. Words are not split, so one longer
    // than the room beside the indent gets a line of its own that runs past width.
    QString out, line;
    // Worked out anew for each line, since the answer changes once out holds the first one: with
    // hanging, that line starts at column 0 and the rest at indent.
    const auto lead = [&] { return QString(hanging && out.isEmpty() ? 0 : indent, u' '); };
    for (const QString& word : words) {
        // The 1 is the space before the word. With indent 8 and width 78, a line of 65 characters
        // still takes a word of 4 (8 + 65 + 1 + 4 = 78), while a word of 5 starts a new line.
        // Without the test for an empty line, an overlong first word would leave a blank line
        // above it.
        if (!line.isEmpty() && lead().size() + line.size() + 1 + word.size() > width) {
            out += lead() + line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // Adds the last line, which the loop leaves unwritten. No words give an empty string;
    // otherwise the result ends with a line break, which CommandHelp counts on when it adds blank
    // lines.
    return line.isEmpty() ? out : out + lead() + line + u'\n';
}

// Runs of spaces shrink to one. A line break inside text is no split point and would upset the
// width count, so CommandHelp separates paragraphs before it calls this.
QString Wrapped(const QString& text, int indent)
{
    return Wrapped(text.split(u' ', Qt::SkipEmptyParts), indent);
}

// An operand or option is one element, brackets and value included, so Wrapped cannot break inside
// it. For verify the words are pwbook, verify, BOOK, [--key PUBFILE] and [--json]; the name key
// new is one element too.
QStringList UsageWords(const Command& command)
{
    QStringList words{QStringLiteral("pwbook"), command.Name};
    for (const Operand& operand : command.Operands) {
        const QString name = operand.Name + (operand.Repeated ? QStringLiteral("...") : QString());
        words << (operand.Optional ? u'[' + name + u']' : name);
    }
    for (const Option* option : command.Options)
        words << OptionSynopsis(*option);
    return words;
}

QString OptionNames(const Option& option)
{
    const QStringList names = TypedNames(option);
    QString text = names.join(QStringLiteral(", "));
    // Four spaces take the place of a short name and its comma, as in "-o, ", so the long names
    // stand in one column. A lone name is expected to be a long one.
    if (names.size() == 1)
        text = QStringLiteral("    ") + text;
    return option.valueName().isEmpty() ? text : text + u' ' + option.valueName();
}

}  // namespace

// Qt keeps names without dashes, so they are added back here. The order of the table is kept: for
// OutputOption the first element, the one usage lines show, is -o.
QStringList TypedNames(const Option& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return names;
}

// The local static is built once, even when threads race for it, and is not changed afterwards.
// References and Command pointers taken from it therefore hold for the rest of the program.
const QList<Command>& Commands()
{
    static const QList<Command> commands = MakeCommands();
    return commands;
}

// Counts spaces, so a name needs exactly one between its words: build gives 1, key new gives 2.
qsizetype NameWords(const Command& command)
{
    return command.Name.count(u' ') + 1;
}

// Compares as many leading arguments as the entry's name has words, in exact letter case. Too few
// arguments do no harm, since mid stops at the end of the list: key alone does not equal key new,
// and the result is null, as it is for an empty list. The pointer refers into the table and is not
// the caller's to delete.
const Command* CommandFor(const QStringList& args)
{
    for (const Command& command : Commands()) {
        if (args.mid(0, NameWords(command)).join(u' ') == command.Name)
            return &command;
    }
    return nullptr;
}

QString UsageLine(const Command& command)
{
    return UsageWords(command).join(u' ');
}

QString CommandHelp(const Command& command)
{
    // The first usage line may fill the whole width, later ones are indented by 8. The extra line
    // break leaves a blank line before the description.
    QString text = Wrapped(QStringList{QStringLiteral("Usage:")} + UsageWords(command), 8, true) + u'\n';
    for (const QString& paragraph : command.Description.split(QStringLiteral("\n\n")))
        text += Wrapped(paragraph, 0) + u'\n';
    if (command.Options.isEmpty())
        return text;
    text += QStringLiteral("Options:\n");
    for (const Option* option : command.Options) {
        QString description = option->description();
        // Qt keeps no default value when the default text is empty, so only options with a real
        // one get the sentence: for --limit it reads Default: 20.
        if (!option->defaultValues().isEmpty())
            description += QStringLiteral(" Default: %1.").arg(option->defaultValues().constFirst());
        text += QStringLiteral("  ") + OptionNames(*option) + u'\n' + Wrapped(description, 8);
    }
    return text;
}

QString OverviewHelp()
{
    QString text = QStringLiteral(
        "Usage: pwbook COMMAND [OPERAND]... [OPTION]...\n"
        "Turns a folder of web pages into a book program, and reads books and projects.\n\n"
        "Commands:\n");
    for (const Command& command : Commands()) {
        QString head = QStringLiteral("  ") + command.Name;
        for (const Operand& operand : command.Operands)
            head += u' ' + (operand.Optional ? u'[' + operand.Name + u']' : operand.Name);
        // Briefs start at column 32. leftJustified does not cut a longer head, and one of exactly
        // 32 would touch the brief, so from 32 on the brief goes to the next line, indented by 32.
        // The longest head in the table, the one for check, takes 26.
        text += head.leftJustified(32) + (head.size() >= 32 ? QStringLiteral("\n") + QString(32, u' ') : QString())
                + command.Brief + u'\n';
    }
    // Spells out the values of ExitStatus by hand, so a change there has to be made here as well.
    text += QStringLiteral(
        "\n'pwbook help COMMAND' or 'pwbook COMMAND --help' shows a command's options.\n"
        "Exit status: 0 success, 1 the check's findings with --strict, 2 errors.\n"
        "  --help, --version\n");
    return text;
}

}  // namespace pw::cli
