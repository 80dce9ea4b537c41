// Compiles a book folder (generated, or given) at every compression level
// and compares the speed with `zip -r -6 -q` and `tar c | pigz` of the same
// folder in the same run, median of a few runs each; reports each compile's
// peak memory, and the peak for one large file.
// Each compile runs in a child process (this program, re-executed), so its
// peak resident size is the child's own (wait4's ru_maxrss). The book made at
// the default level is read back and compared with the folder, file by file.
#include "FolderJob.h"
#include "base/SysUtils.h"
#include "compile/CompileBook.h"
#include "compile/SourceTree.h"
#include "container/BookReader.h"
#include "project/NewProject.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include "InstallValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Measures compiles against zip, tar and pigz by running each case as a child process. main plays
// two roles: started with --child-compile it only runs CompileInChild, otherwise it prepares the
// folder and the viewer file, then sends each case through Run, RunOnce and PrintRow. The zip case
// has to come first, because the later rows and the speed targets are divided by its rate. A
// failure anywhere goes to Fail, and a child's exit status carries it up to the parent. The
// children get this process's environment through environ, which POSIX leaves to the program to
// declare.
extern char** environ;

namespace {

using namespace pw;

using Clock = std::chrono::steady_clock;
// Speeds are counted in MB, file sizes and memory in MiB; 200 MB are about 190.7 MiB.
constexpr double MB = 1e6;
constexpr double MiB = 1024.0 * 1024.0;
// The index is the compression level given to FolderJob; main's loop over levels 0 to 3 relies on
// four names.
const char* const LevelNames[] = {"none", "fastest", "default", "smallest"};
constexpr int DefaultLevel = 2;

// In a child compile the exit status 1 makes RunOnce in the parent fail too.
[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "compile_bench: %s\n", qPrintable(what));
    std::exit(1);
}

// Makes the missing parent folders first, as open does not, and treats a short write as a failure.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        Fail(QStringLiteral("cannot write %1").arg(path));
}

QByteArray RandomBytes(std::mt19937_64& random, qint64 size)
{
    // Skips the zero fill, since the loop overwrites the whole array.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; i += 8) {
        const uint64_t value = random();
        // The last step copies only what is left: for 10 bytes it copies 8, then 2.
        std::memcpy(bytes.data() + i, &value, size_t(std::min<qint64>(8, size - i)));
    }
    return bytes;
}

// Prose of made-up words: frequent short words, a long tail of rare ones
// (frequency falling with rank, as in real text), in sentences with
// capitals, commas, numbers and links.
class TextMaker {
public:
    // Builds the vocabulary, then the table Word draws from. A word's place in m_words is its
    // frequency rank, so the common words must go in first. The draws made here move the shared
    // generator on, so a change to the vocabulary changes all that is generated after it.
    explicit TextMaker(std::mt19937_64& random) : m_random(random)
    {
        static const char* const common[] = {"the",  "of",  "and", "to",   "in",  "a",    "is", "that",
                                             "for",  "it",  "as",  "with", "was", "on",   "be", "by",
                                             "this", "are", "or",  "from", "at",  "which"};
        static const char* const syllables[] = {"al",   "be",  "con", "de", "en",  "for",  "ga",   "hi",  "in", "ju",
                                                "ka",   "le",  "mo",  "ni", "or",  "pa",   "qu",   "re",  "st", "ti",
                                                "un",   "ve",  "wi",  "xe", "yo",  "ze",   "tion", "ing", "er", "ly",
                                                "ment", "ous", "ab",  "ex", "pro", "sion", "ter"};
        for (const char* word : common)
            m_words.push_back(word);
        // The 22 common words hold ranks 0 to 21, and made-up words of one to four syllables fill
        // up the rest. Duplicates are kept.
        while (m_words.size() < 20000) {
            std::string word;
            for (uint64_t n = 1 + random() % 4; n > 0; --n)
                word += syllables[random() % std::size(syllables)];
            m_words.push_back(word);
        }
        // A table that maps a uniform draw to a rank with weight 1 / (rank + 1).
        std::vector<double> cumulative;
        double sum = 0;
        // The running sums start 1, 1.5, 1.83 and end near 10.5 for 20000 words, so rank 0 gets
        // about 9.5 percent of the draws.
        for (size_t rank = 0; rank < m_words.size(); ++rank)
            cumulative.push_back(sum += 1.0 / double(rank + 1));
        for (size_t i = 0, rank = 0; i < TableSize; ++i) {
            // The middle of slot i on the scale from 0 to sum. It stays below sum, the last
            // running total, so the loop below cannot run past the end. The points rise with i, so
            // rank never has to go back.
            const double point = sum * (double(i) + 0.5) / TableSize;
            while (cumulative[rank] < point)
                ++rank;
            m_table[i] = uint32_t(rank);
        }
    }

    // One draw and one lookup. TableSize is a power of two, so the remainder favours no slot.
    const std::string& Word() { return m_words[m_table[m_random() % TableSize]]; }

    // Appends 4 to 21 words to `out`, ending in a space. pageCount must be above 0, because link
    // targets are drawn modulo it.
    void Sentence(std::string& out, int pageCount)
    {
        const int length = 4 + int(m_random() % 18);
        for (int i = 0; i < length; ++i) {
            // A copy, so the capital below does not change the vocabulary.
            std::string word = Word();
            if (i == 0)
                word[0] = char(std::toupper(word[0]));
            // One roll decides the form: 0 and 1 give a link, 2 and 3 emphasis, 4 and 5 a number
            // in place of the word, the other 94 the plain word.
            const uint64_t roll = m_random() % 100;
            if (roll < 2)
                out += "<a href=\"page" + std::to_string(m_random() % pageCount) + ".htm\">" + word + "</a>";
            else if (roll < 4)
                out += "<em>" + word + "</em>";
            else if (roll < 6)
                out += std::to_string(m_random() % 5000);
            else
                out += word;
            // One sentence in eight ends with a question mark, and one inner gap in nine gets a
            // comma.
            out += i + 1 == length ? (m_random() % 8 ? ". " : "? ") : (m_random() % 9 ? " " : ", ");
        }
    }

    // Two to five words with single spaces between them and none at the end, the first with a
    // capital.
    std::string Title()
    {
        std::string title;
        for (int i = 2 + int(m_random() % 4); i > 0; --i)
            title += Word() + (i > 1 ? " " : "");
        title[0] = char(std::toupper(title[0]));
        return title;
    }

    // Adds whole blocks until `size` is reached, so the page comes out somewhat larger: the last
    // block is not cut, and the closing tags follow it.
    QByteArray Page(qint64 size, int pageCount)
    {
        const std::string title = Title();
        std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title
                          + "</title>\n<link rel=\"stylesheet\" href=\"../style.css\">\n</head>\n<body>\n<h1>" + title
                          + "</h1>\n";
        while (qint64(out.size()) < size) {
            // Of 20 values four stand for a heading, a list, a table and a picture, 5 percent
            // each; the other 16 give paragraphs.
            const uint64_t kind = m_random() % 20;
            if (kind == 0) {
                out += "<h2>" + Title() + "</h2>\n";
            } else if (kind == 1) {
                out += "<ul>\n";
                for (int i = 2 + int(m_random() % 5); i > 0; --i) {
                    out += "  <li>";
                    Sentence(out, pageCount);
                    out += "</li>\n";
                }
                out += "</ul>\n";
            } else if (kind == 2) {
                out += "<table class=\"data\">\n";
                for (int i = 2 + int(m_random() % 6); i > 0; --i)
                    out += "  <tr><td>" + Word() + "</td><td>" + std::to_string(m_random() % 100000) + "</td></tr>\n";
                out += "</table>\n";
            } else if (kind == 3) {
                out += "<p><img src=\"images/pic" + std::to_string(m_random() % 1000) + ".jpg\" alt=\"" + Title()
                       + "\" width=\"" + std::to_string(100 + m_random() % 700) + "\"></p>\n";
            } else {
                out += "<p>";
                for (int i = 2 + int(m_random() % 6); i > 0; --i)
                    Sentence(out, pageCount);
                out += "</p>\n";
            }
        }
        out += "</body>\n</html>\n";
        return QByteArray::fromStdString(out);
    }

private:
    static constexpr size_t TableSize = 1 << 16;
    // A reference to the generator MakeCorpus also uses for sizes and pictures; it must outlive
    // this object.
    std::mt19937_64& m_random;
    std::vector<std::string> m_words;
    // Rank by slot. It has its full size before the constructor's body fills it.
    std::vector<uint32_t> m_table = std::vector<uint32_t>(TableSize);
};

// The median of a log-normal distribution is e to its mean parameter, hence the logarithm. With
// median 16000 and spread 0.8, a draw one deviation up gives about 35600. The clamp cuts the long
// tail, which bounds the largest file and with it the memory limit main derives.
qint64 LogNormal(std::mt19937_64& random, double median, double spread, qint64 low, qint64 high)
{
    std::lognormal_distribution<double> draw(std::log(median), spread);
    return std::clamp(qint64(draw(random)), low, high);
}

// Totals of a folder. MakeCorpus fills the page and picture fields apart; Survey books all files
// as pages and leaves the picture fields at 0.
struct Corpus {
    qint64 pageBytes = 0, pictureBytes = 0, largest = 0;
    int pages = 0, pictures = 0;
    qint64 Bytes() const { return pageBytes + pictureBytes; }
};

// Pages and pictures, half of `bytes` each, in chapter folders.
Corpus MakeCorpus(const QString& folder, qint64 bytes)
{
    // A fixed seed, so repeated runs of one build with the same `bytes` make the same files.
    std::mt19937_64 random(20260101);
    TextMaker text(random);
    Corpus corpus;
    // An estimate at 20000 bytes a page, used only as the range of link targets: 300 MB give 7501.
    // The + 1 keeps it above 0 for tiny folders.
    const int pageCount = int(bytes / 2 / 20000) + 1;
    // Not counted in `corpus`; main adds 1 to the page and file counts it prints.
    WriteFile(folder + "/index.htm", text.Page(4000, pageCount));
    // The total passes `bytes` by less than one file.
    while (corpus.Bytes() < bytes) {
        // Forty pages to a chapter, the number padded to three digits: page 85 goes to chapter002.
        // A picture goes where the next page would.
        const QString chapter = QStringLiteral("%1/chapter%2/").arg(folder).arg(corpus.pages / 40, 3, 10, QChar('0'));
        // The kind that lags behind is written next, which keeps the halves level although
        // pictures are much larger. On a tie, as at the start, it is a page.
        if (corpus.pageBytes <= corpus.pictureBytes) {
            const QByteArray page = text.Page(LogNormal(random, 16000, 0.8, 1000, 300000), pageCount);
            WriteFile(chapter + QStringLiteral("page%1.htm").arg(corpus.pages++), page);
            corpus.pageBytes += page.size();
            corpus.largest = std::max<qint64>(corpus.largest, page.size());
        } else {
            const qint64 size = LogNormal(random, 250000, 1.0, 10000, 4000000);
            WriteFile(chapter + QStringLiteral("images/pic%1.jpg").arg(corpus.pictures++), RandomBytes(random, size));
            corpus.pictureBytes += size;
            corpus.largest = std::max(corpus.largest, size);
        }
    }
    return corpus;
}

// One run of a program as RunOnce returns it. Run mixes several: both times come from the median
// run, the peak from the largest.
struct Measure {
    double seconds = 0;  // wall time
    double cpuSeconds = 0;  // user and system time of all threads
    double peakMiB = 0;
};

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// Runs a program and waits for it; its wall time and peak resident size.
Measure RunOnce(const QStringList& args)
{
    // Owns the encoded arguments. argv only points into them, so it is filled once `storage` has
    // stopped growing, and both must live until the program has been started.
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& arg : args)
        storage.push_back(QFile::encodeName(arg));
    for (QByteArray& arg : storage)
        argv.push_back(arg.data());
    // posix_spawnp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // The clock starts before the spawn, so the program's start-up counts in its wall time.
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        Fail(QStringLiteral("cannot start %1").arg(args[0]));
    int status = 0;
    rusage usage{};
    // Waits for this child alone and takes its resource usage in the same call. A child ended by a
    // signal fails WIFEXITED, so it counts as failed like one with a nonzero status.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(QStringLiteral("%1 failed").arg(args.join(' ')));
    // Linux gives ru_maxrss in units of 1024 bytes: 204800 becomes 200 MiB.
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            Seconds(usage.ru_utime) + Seconds(usage.ru_stime), double(usage.ru_maxrss) * 1024 / MiB};
}

// Set from --runs before the first call of Run and kept at 1 or more, since Run takes an element
// of the sorted runs.
int Runs = 1;

// The run of median wall time among `Runs` runs; the largest peak of all.
Measure Run(const QStringList& args)
{
    std::vector<Measure> runs;
    for (int i = 0; i < Runs; ++i)
        runs.push_back(RunOnce(args));
    std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    // Of three runs this is the middle one, of four the slower of the two in the middle.
    Measure median = runs[runs.size() / 2];
    // The memory target is a limit for each run, so the median's own peak would not do.
    for (const Measure& m : runs)
        median.peakMiB = std::max(median.peakMiB, m.peakMiB);
    return median;
}

// The folder's files and their bytes; the largest file.
Corpus Survey(const QString& folder)
{
    Corpus corpus;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Only the sizes are looked up; no file is opened.
        const qint64 size = QFileInfo(it.next()).size();
        ++corpus.pages;
        corpus.pageBytes += size;
        corpus.largest = std::max(corpus.largest, size);
    }
    return corpus;
}

// The child: compiles `source` into `output` as pwbook build would, less
// its check; "unsearched" leaves every page out of the search.
int CompileInChild(const QStringList& args)
{
    // The arguments come in the order main's `compile` lambda sends them: folder, book, viewer,
    // level, threads, search. The slash is added because main passes its folders without one.
    CompileJob job = FolderJob(args[0] + '/', args[1], args[2], args[3].toInt());
    // 0 unless --threads is given, which main prints as one per core.
    job.Threads = args[4].toInt();
    if (args[5] == u"unsearched")
        job.SearchList.clear();
    const CompileResult result = CompileBook(std::move(job), [](const QString&, int) { return true; });
    if (result.Outcome != CompileOutcome::Written)
        Fail(QStringLiteral("compile failed: %1").arg(result.Error));
    return 0;
}

// Every file below `folder` must come back from the book byte for byte.
void CheckRoundTrip(const QString& folder, const QString& book)
{
    // Needs the same key FolderJob put into the job.
    BookReader reader(book, install::BookKey);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // Both sides are read whole and compared in memory. The book is asked for the path
        // relative to `folder`.
        if (!file.open(QIODevice::ReadOnly) || reader.ReadPackedFile(RelativePath(path, folder)) != file.readAll())
            Fail(QStringLiteral("%1 does not come back from the book").arg(path));
        ++files;
    }
    // An empty walk would otherwise pass without a single comparison.
    if (files == 0)
        Fail(QStringLiteral("no file was checked"));
}

// The CHM compiler over the same files, with its full-text search as a book
// has it: a project in `work` lists every file of `source` through a link.
Measure CompileChm(const QString& work, const QString& source)
{
    const QString project = work + "/chm";
    QDir().mkpath(project);
    // A link spares a copy of the files and lets the project name them by paths below book/.
    QFile::link(source, project + "/book");
    QStringList files;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << "book/" + QDir(source).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting gives the project a fixed one.
    files.sort();
    // Folders made by MakeCorpus have index.htm; a given folder may have index.html, which is
    // preferred.
    const QString start = QFile::exists(source + "/index.html") ? "index.html" : "index.htm";
    WriteFile(project + "/book.hhp", ("[OPTIONS]\nCompiled file=book.chm\nDefault topic=book/" + start
                                      + "\nDisplay compile progress=No\nFull-text search=Yes\n"
                                        "Language=0x409 English (United States)\nTitle=Bench\n\n[FILES]\n"
                                      + files.join(u'\n') + u'\n')
                                         .toUtf8());
    // Calls RunOnce, not Run, hence the label "1 run" in main. The word after the script becomes
    // $0 and `project` $1, so the path needs no quoting of its own. The cd makes the project's
    // relative paths work.
    return RunOnce(
        {"sh", "-c", "cd \"$1\" && chmcmd --no-html-scan --verbosity 0 book.hhp > /dev/null", "sh", project});
}

// A missing file has size 0 for QFileInfo and shows as 0.0.
double FileMiB(const QString& path)
{
    return double(QFileInfo(path).size()) / MiB;
}

void PrintRow(const char* what, double sourceBytes, const Measure& m, double zipRate, double outMiB)
{
    // 300 MB in 10 s is 30 MB/s; with zip at 15 MB/s the "x zip" column shows 2.00. The zip row
    // itself shows 1.00.
    const double rate = sourceBytes / MB / m.seconds;
    std::printf("%-24s %8.2f %8.2f %9.1f %8.2f %10.1f %9.1f\n", what, m.seconds, m.cpuSeconds, rate,
                zipRate > 0 ? rate / zipRate : 0.0, outMiB, m.peakMiB);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Tested before the options are parsed. Seven is the mark and the six arguments of
    // CompileInChild, so a change to the `compile` lambda has to change this number too. value(0)
    // also copes with an empty list.
    if (args.value(0) == u"--child-compile" && args.size() == 7)
        return CompileInChild(args.mid(1));

    double sizeMb = 300, bigMb = 200;
    int threads = 0;
    QString folder;
    // The options without a value are taken out first, so that only pairs of name and value remain
    // for the loop below.
    const bool keep = args.removeAll("--keep") > 0, chm = args.removeAll("--chm") > 0;
    const QString usage = QStringLiteral(
        "usage: compile_bench [--size MB | --folder DIR] [--big MB] [--threads N] [--runs N] [--chm] [--keep]");
    // Stops before an unpaired last argument, which the test for an odd count then rejects.
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--size")
            sizeMb = args[i + 1].toDouble();
        else if (args[i] == u"--folder")
            folder = QDir(args[i + 1]).absolutePath();
        else if (args[i] == u"--big")
            bigMb = args[i + 1].toDouble();
        else if (args[i] == u"--threads")
            threads = args[i + 1].toInt();
        else if (args[i] == u"--runs")
            Runs = std::max(1, args[i + 1].toInt());
        else
            Fail(usage);
    }
    // Text that is no number reads as 0: it is refused for --size, while for --big it means the
    // case with one large file is left out.
    if (args.size() % 2 != 0 || sizeMb <= 0 || bigMb < 0)
        Fail(usage);

    QTemporaryDir work;
    work.setAutoRemove(!keep);
    if (keep)
        std::printf("work folder, kept: %s\n", qPrintable(work.path()));
    const QString source = folder.isEmpty() ? work.filePath("book") : folder, big = work.filePath("big"),
                  viewer = work.filePath("interface.dll");
    // One viewer file serves all the child compiles. The length 4 is given because the bytes
    // contain zeros, where a plain C string would end.
    WriteFile(viewer, QByteArray("#!fake viewer\n") + QByteArray("\x28\0\0\0", 4) + QByteArray(2212, 'v'));
    const auto generating = Clock::now();
    const Corpus corpus = folder.isEmpty() ? MakeCorpus(source, qint64(sizeMb * MB)) : Survey(source);
    if (folder.isEmpty())
        std::printf(
            "corpus: %.1f MB in %d files: %.1f MB in %d pages, %.1f MB in %d pictures; largest %.2f MiB "
            "(made in %.1f s)\n",
            corpus.Bytes() / MB, corpus.pages + corpus.pictures + 1, corpus.pageBytes / MB, corpus.pages + 1,
            corpus.pictureBytes / MB, corpus.pictures, corpus.largest / MiB,
            std::chrono::duration<double>(Clock::now() - generating).count());
    else
        std::printf("corpus: %s, %.1f MB in %d files; largest %.2f MiB\n", qPrintable(source), corpus.Bytes() / MB,
                    corpus.pages, corpus.largest / MiB);
    std::printf("compiling threads: %s; median of %d runs per case\n\n",
                threads > 0 ? qPrintable(QString::number(threads)) : "one per core", Runs);
    std::printf("%-24s %8s %8s %9s %8s %10s %9s\n", "case", "seconds", "cpu s", "MB/s", "x zip", "out MiB", "peak MiB");

    const QString zipFile = work.filePath("book.zip");
    const Measure zip = Run({"zip", "-r", "-6", "-q", zipFile, source});
    // The base of the "x zip" column and of the speed targets. It uses the same byte count as the
    // compile rows.
    const double zipRate = corpus.Bytes() / MB / zip.seconds;
    PrintRow("zip -r -6 -q", corpus.Bytes(), zip, zipRate, FileMiB(zipFile));
    // The size has been printed by now; deleting each output keeps them from piling up in the work
    // folder.
    QFile::remove(zipFile);
    // With -C and the bare name the archive stores paths relative to the parent folder.
    const QString tarFile = work.filePath("book.tar.gz"), parent = QFileInfo(source).absolutePath(),
                  name = QFileInfo(source).fileName();
    const Measure tar = Run({"tar", "czf", tarFile, "-C", parent, name});
    PrintRow("tar czf", corpus.Bytes(), tar, zipRate, FileMiB(tarFile));
    QFile::remove(tarFile);
    // Without pigz only this row is left out.
    if (!QStandardPaths::findExecutable("pigz").isEmpty()) {
        // The shell gets the parent folder as $1, the folder's name as $2 and the output as $3.
        const Measure pigz = Run(
            {"sh", "-c", "tar cf - -C \"$1\" \"$2\" | pigz -p2 -6 > \"$3\"", "sh", parent, name, tarFile});
        PrintRow("tar c | pigz -p2", corpus.Bytes(), pigz, zipRate, FileMiB(tarFile));
        QFile::remove(tarFile);
    }

    const QString self = QCoreApplication::applicationFilePath(), book = work.filePath("book.exe");
    // Starts this program again for the compile; the order of the arguments is the one
    // CompileInChild reads. The book of the last run stays at `book` for its size to be read and
    // has to be removed by the caller.
    const auto compile = [&](const QString& folder, int level, const char* search = "searched") {
        return Run(
            {self, "--child-compile", folder, book, viewer, QString::number(level), QString::number(threads), search});
    };
    double defaultRate = 0, noneRate = 0, corpusPeak = 0;
    for (int level = 0; level < 4; ++level) {
        const Measure m = compile(source, level);
        const std::string what = QStringLiteral("level %1 (%2)").arg(level).arg(LevelNames[level]).toStdString();
        PrintRow(what.c_str(), corpus.Bytes(), m, zipRate, FileMiB(book));
        // The largest peak over the four levels with search; the cases without search are not part
        // of it.
        corpusPeak = std::max(corpusPeak, m.peakMiB);
        if (level == 0)
            noneRate = corpus.Bytes() / MB / m.seconds;
        if (level == DefaultLevel) {
            defaultRate = corpus.Bytes() / MB / m.seconds;
            // Must come before the book is removed, and lies outside the timed run.
            CheckRoundTrip(source, book);
        }
        QFile::remove(book);
    }
    // Indexed by level; only 0 and DefaultLevel are filled and read.
    double unsearchedRate[4] = {};
    for (const int level : {0, DefaultLevel}) {
        const Measure m = compile(source, level, "unsearched");
        const std::string what = QStringLiteral("level %1, no search").arg(level).toStdString();
        PrintRow(what.c_str(), corpus.Bytes(), m, zipRate, FileMiB(book));
        unsearchedRate[level] = corpus.Bytes() / MB / m.seconds;
        QFile::remove(book);
    }
    const QString pwbook = QCoreApplication::applicationDirPath() + "/pwbook";
    // Runs only if the tool lies beside this program. The command passes no level or thread count,
    // so --threads has no effect on this row.
    if (QFileInfo(pwbook).isExecutable()) {
        // The check's findings are not wanted here.
        const Measure m = Run(
            {"sh", "-c", "\"$1\" build \"$2\" -o \"$3\" --quiet 2> /dev/null", "sh", pwbook, source, book});
        PrintRow("pwbook build (+ check)", corpus.Bytes(), m, zipRate, FileMiB(book));
        QFile::remove(book);
    }
    if (chm && !QStandardPaths::findExecutable("chmcmd").isEmpty()) {
        const Measure chm = CompileChm(work.path(), source);
        PrintRow("chmcmd, 1 run", corpus.Bytes(), chm, zipRate, FileMiB(work.filePath("chm/book.chm")));
    }

    double bigPeak = 0;
    // 0 with --big 0, which skips this case and its part of the memory line at the end.
    const qint64 bigBytes = qint64(bigMb * MB);
    if (bigBytes > 0) {
        std::mt19937_64 random(7);
        // Random bytes do not compress, so the book comes out about as large as the file.
        WriteFile(big + "/movie.bin", RandomBytes(random, bigBytes));
        // The folder holds just this file, so its peak can be set against three times the file's
        // size.
        const Measure m = compile(big, DefaultLevel);
        const std::string what = QStringLiteral("one %1 MB file, default").arg(bigMb).toStdString();
        PrintRow(what.c_str(), double(bigBytes), m, zipRate, FileMiB(book));
        bigPeak = m.peakMiB;
        QFile::remove(book);
    }

    // A ratio of speeds: 110 MB/s against zip's 20 MB/s is 5.50.
    const double speedRatio = defaultRate / zipRate;
    // For the default file of 200 MB, about 190.7 MiB, the limit is 100 + 3 x 190.7, about 672
    // MiB.
    const double corpusLimit = 100 + 3 * corpus.largest / MiB, bigLimit = 100 + 3 * bigBytes / MiB;
    std::printf(
        "\n(seconds: wall time; cpu s: user + system time of all threads; MB/s: source bytes over wall\n"
        " time, 1 MB = 10^6 bytes; x zip: MB/s over zip's MB/s; MiB = 2^20 bytes)\n");
    // A given folder is held to the target for pages, whatever it contains.
    const double speedTarget = folder.isEmpty() ? 5 : 4, noneRatio = noneRate / zipRate;
    std::printf("target: default level >= %.0fx zip -6 (4x on a folder of pages, 5x on the mixed corpus): %.2fx, %s\n",
                speedTarget, speedRatio, speedRatio >= speedTarget ? "met" : "NOT met");
    std::printf("target: level none >= 10x zip -6: %.2fx, %s\n", noneRatio, noneRatio >= 10 ? "met" : "NOT met");
    std::printf("without the search index: default level %.2fx (%s), level none %.2fx (%s)\n",
                unsearchedRate[DefaultLevel] / zipRate,
                unsearchedRate[DefaultLevel] >= speedTarget * zipRate ? "met" : "NOT met", unsearchedRate[0] / zipRate,
                unsearchedRate[0] >= 10 * zipRate ? "met" : "NOT met");
    std::printf("target: peak <= 100 MiB + 3 x largest file: corpus %.1f <= %.1f %s", corpusPeak, corpusLimit,
                corpusPeak <= corpusLimit ? "met" : "NOT met");
    if (bigBytes > 0)
        std::printf("; one file %.1f <= %.1f %s", bigPeak, bigLimit, bigPeak <= bigLimit ? "met" : "NOT met");
    // Needs no condition: CheckRoundTrip ends the program at the first file that differs.
    std::printf("\nround trip of the default-level book: every file identical\n");
    // A missed target is only printed; the exit status stays 0.
    return 0;
}
