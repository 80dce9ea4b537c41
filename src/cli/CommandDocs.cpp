// pwbook's manual page and bash completion, from its command table.
#include "cli/CommandDocs.h"

#include "cli/CommandTable.h"
#include "text/AppConstants.h"

namespace pw::cli {

namespace {

// `text` safe in a roff line: backslashes and minus signs escaped, no line
// taken for a request.
QString Roff(QString text)
{
    // Backslashes go first: in the other order the backslash of each new "\-" would itself be
    // escaped. "a\b-c" becomes "a\eb\-c".
    text.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
    // A dot or an apostrophe at the start of a line marks a roff request; the zero-width "\&"
    // before it makes the line plain text.
    return text.startsWith(u'.') || text.startsWith(u'\'') ? QStringLiteral("\\&") + text : text;
}

QString OptionHead(const Option& option)
{
    const QString names = Roff(TypedNames(option).join(QStringLiteral(", ")));
    // .BI sets its arguments in bold and italic by turns, so the quotes keep the names and the
    // blank after them together as the one bold argument.
    return option.valueName().isEmpty() ? QStringLiteral(".B \"%1\"").arg(names)
                                        : QStringLiteral(".BI \"%1 \" %2").arg(names, Roff(option.valueName()));
}

QString ManCommand(const Command& command)
{
    QString text = QStringLiteral(".SS \"pwbook %1\"\n").arg(Roff(command.Name));
    // The heading already shows the name, so "pwbook " and the name are cut from the usage line:
    // 12 characters for a name of five. This counts on UsageLine starting with exactly these
    // words.
    text += Roff(UsageLine(command).mid(QStringLiteral("pwbook ").size() + command.Name.size()).trimmed()) + u'\n';
    // An empty line in the description parts paragraphs. Each passes through Roff by itself, so a
    // dot at the start of any paragraph is covered.
    for (const QString& paragraph : command.Description.split(QStringLiteral("\n\n")))
        text += QStringLiteral(".PP\n") + Roff(paragraph) + u'\n';
    for (const Option* option : command.Options) {
        // .TP takes the next line as the tag and what follows as the indented text, so OptionHead
        // has to stay a single line.
        text += QStringLiteral(".TP\n") + OptionHead(*option) + u'\n' + Roff(option->description());
        if (!option->defaultValues().isEmpty())
            text += QStringLiteral(" Default: %1.").arg(Roff(option->defaultValues().constFirst()));
        text += u'\n';
    }
    return text;
}

// The bash words that complete a value of `kind`.
QString Completion(ValueKind kind, const QStringList& choices)
{
    // The answer is placed inside a branch of a bash case statement, so it must be a command that
    // can stand before ";;".
    switch (kind) {
    case ValueKind::Choice:
        // compgen -W splits its list at blanks, so a choice containing a blank would be offered as
        // separate words.
        return QStringLiteral("COMPREPLY=($(compgen -W '%1' -- \"$cur\"))").arg(choices.join(u' '));
    case ValueKind::File:
        // _filedir comes from the bash-completion package; an argument is a file extension or
        // pattern to filter by, and -d offers folders only.
        return QStringLiteral("_filedir");
    case ValueKind::Folder:
        return QStringLiteral("_filedir -d");
    case ValueKind::Project:
        return QStringLiteral("_filedir ebp");
    case ValueKind::Picture:
        return QStringLiteral("_filedir '@(png|jpg|jpeg|bmp|gif|ico|svg|webp)'");
    case ValueKind::SecretKey:
        return QStringLiteral("_filedir pwkey");
    case ValueKind::PublicKey:
        return QStringLiteral("_filedir pub");
    case ValueKind::None:
    case ValueKind::Text:
        break;
    }
    return QStringLiteral("COMPREPLY=()");
}

QString CompletionCase(const Command& command)
{
    // all is offered when the word starts with "-"; valued holds just the options that take a
    // value, whose next word must not be counted as an operand.
    QStringList all, valued;
    QString values;
    for (const Option* option : command.Options) {
        const QStringList names = TypedNames(*option);
        all << names;
        if (option->valueName().isEmpty())
            continue;
        valued << names;
        // The names form one case pattern, such as "-x|--long)". The return keeps the script from
        // going on to complete an operand where a value is expected.
        values += QStringLiteral("            %1) %2; return ;;\n")
                      .arg(names.join(u'|'), Completion(option->Kind, option->Choices));
    }
    QString operands;
    // A repeated last operand completes at every later place too.
    for (qsizetype i = 0; i < command.Operands.size(); ++i)
        operands += QStringLiteral("            %1) %2 ;;\n")
                        .arg(command.Operands[i].Repeated ? QStringLiteral("*") : QString::number(i))
                        .arg(Completion(command.Operands[i].Kind, {}));
    // Replaces the operand branches built above: the word after help is completed from the first
    // words of the command names.
    if (command.Name == u"help") {
        QStringList names;
        for (const Command& each : Commands())
            names << each.Name.section(u' ', 0, 0);
        operands =
            QStringLiteral("            0) COMPREPLY=($(compgen -W '%1' -- \"$cur\")) ;;\n").arg(names.join(u' '));
    }
    // The branch looks at the previous word first, then at a leading "-", and last at the
    // operand's place. Each arg call fills the lowest markers left, so the calls must keep this
    // order: %1 to %3, the number for %4, then %5 and %6. The number is the index of the first
    // word after the name, 2 when NameWords gives 1, as pwbook itself is word 0.
    return QStringLiteral(
               "    %1)\n"
               "        case $prev in\n%2"
               "        esac\n"
               "        if [[ $cur == -* ]]; then\n"
               "            COMPREPLY=($(compgen -W '%3 --help' -- \"$cur\"))\n"
               "            return\n"
               "        fi\n"
               "        case $(_pwbook_operand %4 '%5') in\n%6"
               "        esac\n"
               "        ;;\n")
        .arg(command.Name.section(u' ', 0, 0), values, all.join(u' '))
        .arg(NameWords(command) + 1)
        .arg(valued.join(u' '), operands);
}

}  // namespace

QString ManPage()
{
    // The version is filled in before the commands are appended, so a percent sign in a command's
    // description is not taken for a marker.
    QString text = QStringLiteral(
                       ".TH PWBOOK 1 \"\" \"Pagewright %1\" \"User Commands\"\n"
                       ".SH NAME\npwbook \\- build and read Pagewright books without a window\n"
                       ".SH SYNOPSIS\n.B pwbook\n.I COMMAND\n[\\fIOPERAND\\fR]... [\\fIOPTION\\fR]...\n"
                       ".SH DESCRIPTION\n.B pwbook\nis Pagewright's command line. It makes the same "
                       "books as the authoring window and reads books and project files. Every command "
                       "answers\n.B \\-\\-help\nwith its own usage.\n.SH COMMANDS\n")
                       .arg(AppInfo().Version);
    for (const Command& command : Commands())
        text += ManCommand(command);
    // This text is roff already and does not pass through Roff, which would spoil its requests.
    // Minus signs and backslashes added here must be escaped by hand.
    text += QStringLiteral(
        ".SH EXIT STATUS\n"
        "0 on success; 1 when the check finds warnings and\n.B \\-\\-strict\nis given (\n.BR check ,\n"
        ".B build\nand\n.BR compile );\n2 on errors: wrong arguments, a file that cannot be read or written, a "
        "damaged book, or errors found by the check. Data goes to standard output, messages to standard error; "
        "the progress bar shows only when standard error is a terminal.\n"
        ".SH EXAMPLES\n.nf\npwbook check ~/site \\-\\-json > findings.json\n"
        "pwbook build ~/site \\-o ~/site\\-book \\-\\-toc links \\-\\-author \"Jo Doe\" \\-\\-allow copy,print\n"
        "~/site\\-book\nprintf 'asyncio gather\\en' | pwbook search ~/site\\-book \\-\\-stdin \\-\\-json\n.fi\n"
        ".SH SEE ALSO\n.BR pagewright (1)\n");
    return text;
}

QString BashCompletion()
{
    QStringList names;
    QString cases;
    for (const Command& command : Commands()) {
        names << command.Name.section(u' ', 0, 0);
        cases += CompletionCase(command);
    }
    // _pwbook_operand answers a place counted from 0. For "pwbook build a -o b" and a new word,
    // with $1 as 2 and -o in $2, "a" counts, -o and "b" are skipped, and it prints 1. The blanks
    // around $2 and the word make only whole options match. The word after key is completed before
    // the case statement, whose branches see just the first word. Both markers are filled in one
    // call, so percent signs in the inserted branches stay untouched.
    return QStringLiteral(
               "# bash completion for pwbook, made by `pwbook help --bash-completion`.\n\n"
               "# Which operand the word being completed is: words from index $1 on,\n"
               "# options and the values of the options in $2 left out.\n"
               "_pwbook_operand()\n{\n"
               "    local i n=0 skip=0\n"
               "    for ((i = $1; i < cword; i++)); do\n"
               "        if ((skip)); then\n            skip=0\n"
               "        elif [[ ${words[i]} == -* ]]; then\n"
               "            [[ \" $2 \" == *\" ${words[i]} \"* ]] && skip=1\n"
               "        else\n            ((n++))\n        fi\n"
               "    done\n    echo $n\n}\n\n"
               "_pwbook()\n{\n"
               "    local cur prev words cword\n"
               "    _init_completion || return\n"
               "    if ((cword == 1)); then\n"
               "        COMPREPLY=($(compgen -W '%1 --help --version' -- \"$cur\"))\n"
               "        return\n    fi\n"
               "    if [[ ${words[1]} == key ]] && ((cword == 2)); then\n"
               "        COMPREPLY=($(compgen -W 'new' -- \"$cur\"))\n"
               "        return\n    fi\n"
               "    case ${words[1]} in\n%2"
               "    esac\n}\n"
               "complete -F _pwbook pwbook\n")
        .arg(names.join(u' '), cases);
}

}  // namespace pw::cli
