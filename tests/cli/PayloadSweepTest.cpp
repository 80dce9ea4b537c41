// Damage inside every packed file of the sample book, 8 bytes at a time,
// with the book digest and without it (as in a book made before it):
// `pwbook extract` and the starter's server name the damaged entry and hand
// out none of its bytes; `pwbook verify` names every damaged entry.
#include "cli/PwbookRun.h"
#include "DigestlessBook.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pw;

namespace {

// Corruptions start this many bytes apart, across each whole payload: every
// cipher block of a small page, at a cost of a second or two per offset.
constexpr int Stride = 40;
// With the stride of 40, the first run covers bytes 0 to 7 of a payload and the next one bytes 40
// to 47.
constexpr int Width = 8;

// A file that cannot be opened reads as empty, just like one without content.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The size is compared because a write may be cut short, as on a full disk.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

using pw::test::Outcome;
using pw::test::Pwbook;

// Tells the packed files by their extra data. Entries without any are left out, so the sweep does
// not damage them.
QList<TResEntry> PackedFiles(const QByteArray& book)
{
    MemoryHost host(book);
    TResFileAccess access(host);
    EXPECT_GT(access.LoadIndex(), 0) << access.LoadFailure().toStdString();
    QList<TResEntry> files;
    for (const TResEntry& entry : access.Index().Entries()) {
        if (!entry.ExtraData.isEmpty())
            files.append(entry);
    }
    return files;
}

// A plain HTTP/1.1 GET on the loopback; the whole answer, or empty.
QByteArray Get(int port, const QByteArray& path)
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // "Connection: close" has the server hang up after its answer, which lets the loop below
        // read to the end of the stream without looking at a length.
        const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                                   + "\r\nConnection: close\r\n\r\n";
        if (write(sock, request.constData(), size_t(request.size())) == request.size()) {
            char buffer[65536];
            for (ssize_t got; (got = read(sock, buffer, sizeof buffer)) > 0;)
                answer.append(buffer, got);
        }
    }
    close(sock);
    return answer;
}

// The starter in front of `book`, serving it on a free loopback port.
class Server {
public:
    explicit Server(const QString& book)
    {
        // Port 0 has the system choose a free one, so the real port must be read from what the
        // starter prints.
        m_process.start(book, {"--serve", "127.0.0.1:0"});
        const QRegularExpression served("at http://127\\.0\\.0\\.1:(\\d+)(/\\S*)");
        // Collected over the waits, since the line with the address may arrive in pieces.
        QByteArray out;
        while (m_process.waitForReadyRead(20000)) {
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = served.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                // Book files are served on the pages' port, which the shell's names.
                const QByteArray pages = Get(match.captured(1).toInt(), match.captured(2).toUtf8() + "pages");
                const QRegularExpressionMatch port =
                    QRegularExpression("\\{\"port\":(\\d+)[,}]").match(QString::fromUtf8(pages));
                // Port 0 marks a server whose pages' port was not found. GetFile then answers
                // nothing, and the checks on the answer fail.
                m_port = port.hasMatch() ? port.captured(1).toInt() : 0;
                m_base = match.captured(2).toUtf8();
                return;
            }
        }
        ADD_FAILURE() << "the starter did not serve: " << out.toStdString()
                      << m_process.readAllStandardError().toStdString();
    }
    // Waits for the end of the process because the next round writes to the same path, and Linux
    // does not let a running program's file be opened for writing.
    ~Server()
    {
        m_process.terminate();
        m_process.waitForFinished(20000);
    }

    QByteArray GetFile(const QString& entry) const
    {
        // Entry names part folders with backslashes, addresses with slashes: a\b.htm is asked for
        // as a/b.htm. replace works in place, hence the copy.
        return m_port ? Get(m_port, m_base + "book/" + QString(entry).replace(u'\\', u'/').toUtf8()) : QByteArray();
    }

private:
    QProcess m_process;
    int m_port = 0;
    QByteArray m_base;
};

// The parameter says whether the book keeps its digest. The sample book is built once and shared
// by both runs, which read it but write their damaged copies elsewhere.
class PayloadSweep : public testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const Outcome build = Pwbook({"build", PW_SAMPLE_SOURCE, "-o", s_dir->filePath("book"), "--quiet"});
        ASSERT_EQ(build.status, 0) << build.err.toStdString();
    }
    static void TearDownTestSuite() { delete s_dir; }

    static QByteArray Book(bool digest)
    {
        const QByteArray book = ReadAll(s_dir->filePath("book"));
        return digest ? book : WithoutDigest(book);
    }
    static QString Path(const QString& name) { return s_dir->filePath(name); }

    static QTemporaryDir* s_dir;
};

// A pointer, so that the folder is made and removed with the suite instead of living as long as
// the program.
QTemporaryDir* PayloadSweep::s_dir = nullptr;

// The file in the sample source an entry was packed from.
QByteArray SourceOf(const QString& entry)
{
    QDirIterator it(PW_SAMPLE_SOURCE, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Brings both names to one form before comparing: Pages/A.htm in the source matches the
        // entry pages\a.htm. With no match the answer is empty.
        if (QDir(PW_SAMPLE_SOURCE).relativeFilePath(path).replace(u'/', u'\\').toLower() == entry.toLower())
            return ReadAll(path);
    }
    return {};
}

// Each round damages one offset in all files long enough, then holds extract, verify and the
// starter's server to the same list of damaged names.
TEST_P(PayloadSweep, EveryDamagedFileIsNamedAndNeverHandedOut)
{
    const QByteArray good = Book(GetParam());
    const QList<TResEntry> files = PackedFiles(good);
    ASSERT_GE(files.size(), 9);
    qint32 longest = 0;
    for (const TResEntry& file : files)
        longest = std::max(longest, file.Size);
    const QString book = Path("damaged");
    int corruptions = 0;
    // The longest file sets the end: with 100 bytes, the offsets are 0, 40 and 80. At least that
    // file is damaged in each round, so `damaged` is not empty below.
    for (qint32 at = 0; at + Width <= longest; at += Stride) {
        // Every file that long is damaged at the same place, each differently.
        QByteArray bytes = good;
        QStringList damaged;
        for (const TResEntry& file : files) {
            // Shorter files stay whole in this round and show that damage elsewhere does not keep
            // them from being served.
            if (at + Width > file.Size)
                continue;
            // The mask grows with i and with the offset: at 40 it starts at 0x5A + 40 = 130, then
            // 131. Of eight masks in a row at most one has a low byte of 0, so the run as a whole
            // does change.
            for (int i = 0; i < Width; ++i)
                bytes[file.Offset + at + i] = char(bytes[file.Offset + at + i] ^ (0x5A + i + at));
            damaged.append(file.Name);
            ++corruptions;
        }
        ASSERT_TRUE(WriteAll(book, bytes));
        // The server is the book itself run as a program, so the file needs the right to execute.
        QFile::setPermissions(book, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const std::string where = "damage at " + std::to_string(at);

        const QString out = Path("out");
        // Files left from the round before would be taken for output of this one.
        QDir(out).removeRecursively();
        const Outcome extract = Pwbook({"extract", book, out});
        EXPECT_EQ(extract.status, 2) << where << ": " << extract.err.toStdString();
        // Extract is held only to naming the first damaged file in index order, while verify below
        // must name them all.
        const QString first = damaged.first();
        EXPECT_TRUE(extract.err.contains("entry " + first + " is damaged"))
            << where << ": " << extract.err.toStdString();
        EXPECT_FALSE(QFile::exists(out + u'/' + QString(first).replace(u'\\', u'/'))) << where;
        // Extract may have written some files before it failed, and those must equal their
        // sources. A damaged file among them would differ.
        QDirIterator written(out, QDir::Files, QDirIterator::Subdirectories);
        while (written.hasNext()) {
            const QString path = written.next();
            EXPECT_EQ(ReadAll(path), SourceOf(QDir(out).relativeFilePath(path).replace(u'/', u'\\'))) << where;
        }

        const Outcome verify = Pwbook({"verify", book});
        EXPECT_EQ(verify.status, 2) << where;
        for (const QString& name : damaged)
            EXPECT_TRUE(verify.out.contains("entry " + name + " is damaged")) << where << " " << name.toStdString();

        const Server server(book);
        for (const TResEntry& file : files) {
            const QByteArray answer = server.GetFile(file.Name);
            if (!damaged.contains(file.Name)) {
                EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << where << " " << file.Name.toStdString();
                // Pages get the reader's switches put into their head.
                const QByteArray source = SourceOf(file.Name);
                // A page is compared from its </head> on, as what comes before may have been added
                // to. Without that tag indexOf gives -1, and the file is compared from 0, as a
                // whole.
                const qsizetype head = std::max<qsizetype>(0, source.indexOf("</head>"));
                EXPECT_TRUE(answer.endsWith(source.mid(head))) << where << " " << file.Name.toStdString();
                continue;
            }
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 500")) << where << " " << answer.left(200).toStdString();
            EXPECT_TRUE(answer.contains("is damaged: " + file.Name.toUtf8())) << where << " " << answer.toStdString();
            // The answer may name the entry, but not the folder on disk that holds the book.
            EXPECT_FALSE(answer.contains(Path("").toUtf8())) << where << ": the book's path is shown";
        }
    }
    // Guards against a sweep that hardly damaged anything. A payload of 400 bytes counts for 10,
    // at the offsets 0 to 360.
    EXPECT_GT(corruptions, 100);
}

// Names the two runs in the test's output: true keeps the digest, false runs on the book from
// WithoutDigest and shows as adler32.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutDigest, PayloadSweep, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "digest" : "adler32"; });

}  // namespace
