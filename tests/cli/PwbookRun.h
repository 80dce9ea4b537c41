// Runs the built pwbook as a program, `input` on its standard input, and
// answers its exit status and output.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace pw::test {

struct Outcome {
    int status = -1;  // -1: it did not end by itself within a minute
    QString out, err;
};

inline Outcome Pwbook(const QStringList& args,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      const QByteArray& input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(PW_PWBOOK, args);
    process.write(input);
    process.closeWriteChannel();
    Outcome run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace pw::test
