// The commands of pwbook. Each answers the exit status and reports errors by
// throwing pw::Error.
#pragma once

#include <QStringList>

namespace pw::cli {

int Build(const QStringList& args);
int Compile(const QStringList& args);
int Check(const QStringList& args);
int Info(const QStringList& args);
int List(const QStringList& args);
int Verify(const QStringList& args);
int Extract(const QStringList& args);
int Toc(const QStringList& args);
int Search(const QStringList& args);
int Key(const QStringList& args);
int Read(const QStringList& args);
int Serve(const QStringList& args);

}  // namespace pw::cli
