// What the book digest costs its readers: the same book read with its
// digest and without it (as a book made before the digest), side by side in
// one run. "open" opens the book as a starter does (index, digest, records,
// settings, and the hash of the starter-sized program in front); "read"
// reads every file through the starter's reader (the format library's
// BookArchive); "serve" asks the browser reader's server for every file
// once, as a browser's first request of it does (guard, validator, gzip);
// "extract" is `pwbook extract` (the core's BookReader writing every file).
#include "BestOf.h"
#include "DigestlessBook.h"
#include "FolderJob.h"
#include "container/BookReader.h"
#include "container/ExtractBook.h"
#include "format/BookArchive.h"
#include "starter/serve/BookServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <random>
#include <sys/resource.h>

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

// Wall, user and system CPU seconds of one run; the best of several of
// each. The CPU times count what the readers do, in the program (user) and,
// for extraction, in the file system (system), whatever else the cores run.
struct Times {
    double wall = 1e300, user = 1e300, system = 1e300, cpu = 1e300;  // cpu: user + system of one run
    void Take(const Times& other)
    {
        wall = std::min(wall, other.wall);
        user = std::min(user, other.user);
        system = std::min(system, other.system);
        cpu = std::min(cpu, other.cpu);
    }
};

std::pair<double, double> CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

template <typename F>
Times BestOf(int runs, F&& run)
{
    Times best;
    for (int i = 0; i < runs; ++i) {
        const auto [user, system] = CpuSeconds();
        const double wall = BestOfSeconds(1, run);
        const auto [userAfter, systemAfter] = CpuSeconds();
        best.Take({wall, userAfter - user, systemAfter - system, userAfter - user + systemAfter - system});
    }
    return best;
}

std::unique_ptr<pw::BookArchive> OpenArchive(const QString& book)
{
    std::string error;
    std::unique_ptr<pw::BookArchive> archive = pw::BookArchive::Open(book.toStdString(), error);
    if (!archive)
        Fail(QString::fromStdString(error));
    return archive;
}

// Opening the book, as each start of a starter does: 20 opens a run.
Times OpenSeconds(const QString& book, int runs)
{
    return BestOf(runs, [&] {
        for (int i = 0; i < 20; ++i)
            OpenArchive(book);
    });
}

Times ReadSeconds(const QString& book, int runs)
{
    const std::unique_ptr<pw::BookArchive> archive = OpenArchive(book);
    return BestOf(runs, [&] {
        std::vector<std::uint8_t> bytes;
        std::string error;
        for (const std::string& name : archive->FileNames()) {
            if (!archive->ReadFile(name, bytes, error))
                Fail(QString::fromStdString(error));
        }
    });
}

// A browser's first request of every file, to a server just started (its
// file cache empty); the generated names need no percent-encoding.
Times ServeSeconds(const QString& book, int runs)
{
    const std::unique_ptr<pw::BookArchive> archive = OpenArchive(book);
    return BestOf(runs, [&] {
        pw::serve::BookServer server(*archive, [](const pw::BookArchive&, std::string&) { return nullptr; }, {});
        for (std::string path : archive->FileNames()) {
            std::replace(path.begin(), path.end(), '\\', '/');
            pw::serve::HttpRequest request{
                "GET", "/book/" + path, "HTTP/1.1", {{"accept-encoding", "gzip"}}, pw::serve::PageListener};
            if (const int status = server.Respond(request).status; status != 200)
                Fail(QStringLiteral("%1 answered %2").arg(QString::fromStdString(path)).arg(status));
        }
    });
}

// Each run into a folder of its own, removed only at the end: files made
// where many were just deleted cost the file system more, which would fall
// on whichever book came second.
Times ExtractSeconds(const QString& book, const QString& folders, int runs)
{
    static int made = 0;
    return BestOf(runs, [&] {
        pw::BookReader reader(book, pw::install::BookKey);
        pw::ExtractBook(reader, folders + QString::number(made++));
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
    // A program of the starter's size in front, with its icon image last.
    QByteArray program(2 * 1024 * 1024, 'p');
    program.replace(program.size() - 2216, 4, QByteArray("\x28\0\0\0", 4));
    Write(work.filePath("viewer"), program);
    const QString digested = work.filePath("digested"), plain = work.filePath("plain");
    const pw::CompileResult result = pw::CompileBook(FolderJob(root, digested, work.filePath("viewer"), 2),
                                                     [](const QString&, int) { return true; });
    if (result.Outcome != pw::CompileOutcome::Written)
        Fail(QStringLiteral("compile failed: %1").arg(result.Error));
    QFile source(digested);
    if (!source.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read the book"));
    Write(plain, WithoutDigest(source.readAll()));

    std::printf("%lld MB of files (half pages, half stored pictures), best of %d runs each, one thread\n", megabytes,
                runs);
    std::printf("%-8s %-6s %12s %12s %8s\n", "reader", "time", "no digest s", "digest s", "ratio");
    Times open[2], read[2], serve[2], extract[2];
    // Alternated, each book first in one round, so a change of load on the
    // machine falls on both alike.
    for (int round = 0; round < 2; ++round) {
        for (const int digest : {round, 1 - round}) {
            const QString& book = digest ? digested : plain;
            open[digest].Take(OpenSeconds(book, runs));
            read[digest].Take(ReadSeconds(book, runs));
            serve[digest].Take(ServeSeconds(book, runs));
            extract[digest].Take(ExtractSeconds(book, work.filePath("out-"), runs));
        }
    }
    const auto row = [](const char* reader, const char* time, double without, double with) {
        std::printf("%-8s %-6s %12.3f %12.3f %8.3f\n", reader, time, without, with, with / without);
    };
    for (const auto& [reader, times] :
         {std::pair{"open", open}, {"read", read}, {"serve", serve}, {"extract", extract}}) {
        row(reader, "wall", times[0].wall, times[1].wall);
        row(reader, "user", times[0].user, times[1].user);
        row(reader, "system", times[0].system, times[1].system);
        row(reader, "cpu", times[0].cpu, times[1].cpu);
    }
    return 0;
}
