// The debug log: one time-stamped line per stage reached, written only when
// the program was started with "/debug" as its first argument.
#pragma once

#include <QString>
#include <QStringList>

namespace pw {

// Appends the message to LogFileName() when logging is on for this run (see
// LogSwitchOn; the arguments are looked at on every call). Never throws and
// never stops the caller: a line that cannot be written is skipped. Callable
// from any thread without a lock: each line is appended in a single write.
void WriteLog(const QString& message);

// True when the first argument after the program, lower-cased, is exactly
// "/debug". `arguments` is a full command line: the program comes first.
bool LogSwitchOn(const QStringList& arguments);

// Appends one line, "yyyy-MM-dd hh:mm:ss zzz" local time, a blank, the message
// and CR LF, in UTF-8 with a single write, creating the file when missing.
// Opens and closes the file each time; failures are skipped silently.
void AppendLogLine(const QString& fileName, const QString& message);

}  // namespace pw
