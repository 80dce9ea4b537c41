// What the book digest costs its readers: the same book read with its
// digest and without it (as a book made before the digest), side by side in
// one run. "serve" reads every file through the starter's reader (the
// format library's BookArchive, as the browser reader's server does per
// request); "extract" is `pwbook extract` (the core's BookReader writing
// every file).
#include "BestOf.h"
#include "DigestlessBook.h"
#include "FolderJob.h"
#include "container/BookReader.h"
#include "container/ExtractBook.h"
#include "format/BookArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

void Fail(const QString& why)
{
    std::fprintf(stderr, "digest_bench: %s\n", qPrintable(why));
    std::exit(1);
}

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        Fail(QStringLiteral("cannot write %1").arg(path));
}

// Half the bytes HTML-like pages of 24 KB, half random 160 KB "pictures",
// which the compile stores without compression (only the digest covers them).
void MakeFolder(const QString& root, qint64 megabytes)
{
    std::mt19937 random(27);
    const qint64 half = megabytes * 1000 * 1000 / 2;
    for (qint64 written = 0, i = 0; written < half; ++i) {
        QByteArray page = "<html><head><title>Page " + QByteArray::number(i) + "</title></head><body>";
        while (page.size() < 24 * 1024)
            page += "<p>row " + QByteArray::number(random() % 100000) + " of the garden's beds</p>\n";
        Write(root + QStringLiteral("pages/%1.html").arg(i), page);
        written += page.size();
    }
    for (qint64 written = 0, i = 0; written < half; ++i) {
        QByteArray picture(160 * 1024, Qt::Uninitialized);
        for (char& byte : picture)
            byte = char(random());
        Write(root + QStringLiteral("pictures/%1.jpg").arg(i), picture);
        written += picture.size();
    }
}

double ServeSeconds(const QString& book, int runs)
{
    std::string error;
    const std::unique_ptr<pw::BookArchive> archive = pw::BookArchive::Open(book.toStdString(), error);
    if (!archive)
        Fail(QString::fromStdString(error));
    return BestOfSeconds(runs, [&] {
        std::vector<std::uint8_t> bytes;
        for (const std::string& name : archive->FileNames()) {
            if (!archive->ReadFile(name, bytes, error))
                Fail(QString::fromStdString(error));
        }
    });
}

double ExtractSeconds(const QString& book, const QString& folder, int runs)
{
    return BestOfSeconds(runs, [&] {
        QDir(folder).removeRecursively();
        pw::BookReader reader(book, pw::install::BookKey);
        pw::ExtractBook(reader, folder);
    });
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 64;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir work;
    const QString root = work.filePath("site/");
    MakeFolder(root, megabytes);
    Write(work.filePath("viewer"), QByteArray("viewer") + QByteArray("\x28\0\0\0", 4) + QByteArray(2212, 'v'));
    const QString digested = work.filePath("digested"), plain = work.filePath("plain");
    const pw::CompileResult result = pw::CompileBook(pw::FolderJob(root, digested, work.filePath("viewer"), 2),
                                                     [](const QString&, int) { return true; });
    if (result.Outcome != pw::CompileOutcome::Written)
        Fail(QStringLiteral("compile failed: %1").arg(result.Error));
    QFile source(digested);
    if (!source.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read the book"));
    Write(plain, WithoutDigest(source.readAll()));

    std::printf("%lld MB of files (half pages, half stored pictures), best of %d runs each, one thread\n", megabytes,
                runs);
    std::printf("%-8s %12s %12s %8s\n", "reader", "no digest s", "digest s", "ratio");
    // Alternated, so a change of load on the machine falls on both alike.
    double serve[2] = {1e300, 1e300}, extract[2] = {1e300, 1e300};
    for (int round = 0; round < 2; ++round) {
        serve[0] = std::min(serve[0], ServeSeconds(plain, runs));
        serve[1] = std::min(serve[1], ServeSeconds(digested, runs));
        extract[0] = std::min(extract[0], ExtractSeconds(plain, work.filePath("out"), runs));
        extract[1] = std::min(extract[1], ExtractSeconds(digested, work.filePath("out"), runs));
    }
    std::printf("%-8s %12.3f %12.3f %8.3f\n", "serve", serve[0], serve[1], serve[1] / serve[0]);
    std::printf("%-8s %12.3f %12.3f %8.3f\n", "extract", extract[0], extract[1], extract[1] / extract[0]);
    return 0;
}
