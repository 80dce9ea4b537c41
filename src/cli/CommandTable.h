// pwbook's commands and their options, each described once: the parser, the
// help texts, the manual page and the shell completion are all read from here.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

namespace pw::cli {

// What an option's value or an operand names, for completion.
enum class ValueKind { None, Text, Choice, File, Folder, Project, Picture, SecretKey, PublicKey };

// An option of the parser with what its value may be.
struct Option : QCommandLineOption {
    Option(const QStringList& names, const QString& description, const QString& valueName = {},
           ValueKind kind = ValueKind::None, const QStringList& choices = {}, const QString& defaultValue = {});
    ValueKind Kind;
    QStringList Choices;  // for ValueKind::Choice
};

struct Operand {
    QString Name;  // as in the usage line: "SOURCE_DIR"
    ValueKind Kind;
    bool Optional = false;
    bool Repeated = false;  // the last operand only: given once or more
};

struct Command {
    QString Name;  // "build", or "key new" for a command with a verb
    QList<Operand> Operands;
    QList<const Option*> Options;
    QString Brief;  // one line for the overview
    QString Description;  // paragraphs separated by "\n\n"
    int (*Run)(const QStringList& args);
};

extern const Option OutputOption, ViewerOption, QuietOption, LevelOption, SaveProjectOption, BookIdOption, TocOption,
    StartOption, PlatformOption, JsonOption, StrictOption, IncludeHiddenOption, AllowOutsideOption, LimitOption,
    StdinOption, KeyOption, SignOption, LeaveOutOption, TitleOption, AuthorOption, CopyrightOption, IconOption,
    SplashOption, AllowOption, KeyOutputOption, InstalledViewerOption, ServeOption, PageOption, IgnoreSignatureOption,
    ListenOption, PrefixOption, IgnoreSignaturesOption, MaxOpenOption, CacheMemoryOption;

// An option's names as typed: "-o", "--output".
QStringList TypedNames(const Option& option);
// The words --allow takes, one a reader's switch, in alphabetical order.
QStringList ReaderSwitchWords();

const QList<Command>& Commands();
// The command whose name starts `args` ("key new" takes two words), or null.
const Command* CommandFor(const QStringList& args);
// How many words of `args` name `command`.
qsizetype NameWords(const Command& command);

QString UsageLine(const Command& command);  // "pwbook build SOURCE_DIR [-o BOOK] ..."
QString CommandHelp(const Command& command);
QString OverviewHelp();

// The status every command ends with.
enum ExitStatus { Success = 0, Findings = 1, Failure = 2 };

}  // namespace pw::cli
