// pw_fuzz_seeds: writes each fuzz target's seed corpus, or lists the targets.
//   pw_fuzz_seeds --list      one line per target: name and longest input
//   pw_fuzz_seeds DIR         writes DIR/TARGET/seed-N for every target
#include "Targets.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <cstdio>

using namespace pw;

namespace {

void WriteSeeds(const QString& folder)
{
    for (const fuzz::Target& target : fuzz::AllTargets()) {
        const QString targetFolder = QDir(folder).filePath(QString::fromLatin1(target.Name));
        if (!QDir().mkpath(targetFolder))
            throw Error(QStringLiteral("Cannot make the folder %1").arg(targetFolder));
        int number = 0;
        for (const QByteArray& seed : target.Seeds()) {
            QFile file(QDir(targetFolder).filePath(QStringLiteral("seed-%1").arg(++number)));
            if (!file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size())
                throw Error(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pw_fuzz_seeds --list | DIR\n");
        return 2;
    }
    if (QByteArrayView(argv[1]) == "--list") {
        for (const fuzz::Target& target : fuzz::AllTargets())
            std::printf("%s %d\n", target.Name, target.MaxLength);
        return 0;
    }
    try {
        WriteSeeds(QString::fromLocal8Bit(argv[1]));
    } catch (const Error& error) {
        std::fprintf(stderr, "pw_fuzz_seeds: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
