// The update check against a small HTTP server of the test's own on
// 127.0.0.1: what the replies lead to, and the switch on the Tools menu.
#include "UiTestKit.h"

#include "app/AppConstants.h"
#include "app/Messages.h"
#include "ui/FormMain.h"
#include "ui/UpdateCheck.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

namespace pw::test {

namespace {

// Answers every request with one status and body, and keeps the request
// lines. Serves on the GUI thread's event loop; gone with the test.
class TinyHttpServer : public QObject {
public:
    // No port is given to listen(), so the system picks a free one and Address() has to be asked
    // for it afterwards. The same body and status go out however often the server is called.
    explicit TinyHttpServer(QByteArray body, QByteArray status = "200 OK")
        : m_body(std::move(body)), m_status(std::move(status))
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                Serve(socket);
        });
    }
    // The update address with this server in place of the update host.
    QString Address() const { return AddressAt(m_server.serverPort()); }
    // Static, so that a test can also build an address for a port where nothing listens. Path and
    // query come from UpdateRequestAddress(), which lets the tests check the request the program
    // really makes; scheme, host and port are replaced.
    static QString AddressAt(quint16 port)
    {
        QUrl url(UpdateRequestAddress());
        url.setScheme(QStringLiteral("http"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(port);
        return url.toString(QUrl::FullyEncoded);
    }
    QStringList requests;

private:
    void Serve(QTcpSocket* socket)
    {
        // Ownership passes from the QTcpServer to this object.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // TCP may deliver a request in pieces. They are gathered for each socket until the
            // blank line that ends the headers; answering earlier could record a cut request line.
            m_received[socket] += socket->readAll();
            const QByteArray& request = m_received[socket];
            if (!request.contains("\r\n\r\n"))
                return;
            requests << QString::fromLatin1(request.left(request.indexOf("\r\n")));
            socket->write("HTTP/1.1 " + m_status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                          + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
            // Closes once the written reply has gone out, so the body is not cut off.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QByteArray m_body, m_status;
    QHash<QTcpSocket*, QByteArray> m_received;
};

// Written out in full rather than built from UpdateRequestAddress(), so a change of path,
// parameter or version shows up as a failed comparison.
const QString ExpectedRequest = QStringLiteral(
    "GET /pagewright/script/update.php?production=pagewright&ver=2.1 HTTP/1.1");

}  // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

    const TDefaultLang m_messages{DefaultMessages()};
    // Shared by the tests of this class; a test that reads it clears it first.
    QList<QUrl> m_opened;

    // The question the check asks for `address`, or nothing.
    QStringList QuestionsFor(const QString& address)
    {
        TThreadCheckNewVersion check(address, m_messages);
        // Attached before start(), or a quick reply could be missed.
        QSignalSpy found(&check, &TThreadCheckNewVersion::NewVersionFound);
        check.start();
        // The server answers from this thread's event loop.
        if (!QTest::qWaitFor([&] { return check.isFinished(); }, 10000))
            qWarning("the check did not end");
        // An empty list means that the thread asked nothing, whether because of the reply or
        // because the request failed.
        QStringList questions;
        for (const QList<QVariant>& signal : found)
            questions << signal.at(0).toString();
        return questions;
    }
    // An invalid QVariant removes the key, which is the state before the first start; false is a
    // different state, an answer already given. The QSettings object writes its change when it
    // goes out of scope, before the test creates a window.
    static void SetSwitch(const QVariant& value)
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                           QStringLiteral("Pagewright"));
        if (value.isValid())
            settings.setValue(QStringLiteral("Settings/CheckNewVersion"), value);
        else
            settings.remove(QStringLiteral("Settings/CheckNewVersion"));
    }

public slots:
    // QDesktopServices calls this by its name, so it has to remain a slot with a QUrl parameter.
    void Open(const QUrl& url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // From here on http addresses opened by the program land in m_opened and start no browser.
        // Other schemes are not caught.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QLocale::setDefault(QLocale::system());
        // Puts back the value TestApplication wrote, so test classes that run later meet no
        // consent question.
        SetSwitch(false);
    }

    void replyDecidesTheQuestion_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("questions");
        const QStringList asks{QStringLiteral("Newer version (2.2) was found, do you want to download?")};
        QTest::newRow("newer") << QByteArray("2.2") << asks;
        QTest::newRow("blanks and a line break") << QByteArray("  2.2 \r\n") << asks;
        QTest::newRow("zero") << QByteArray("0") << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("blank") << QByteArray(" \r\n\t") << QStringList();
        // A comma is not taken as a decimal sign: "2,2" asks nothing although "2.2" does.
        QTest::newRow("comma") << QByteArray("2,2") << QStringList();
    }
    void replyDecidesTheQuestion()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, questions);
        TinyHttpServer server(reply);
        QCOMPARE(QuestionsFor(server.Address()), questions);
        // Checked for the silent rows too: it proves that the reply was fetched and judged, not
        // that the request was never sent.
        QCOMPARE(server.requests, QStringList{ExpectedRequest});
    }

    void failuresAskNothing()
    {
        // The body alone would lead to a question, so the silence must come from the status.
        TinyHttpServer missing("2.2", "404 Not Found");
        QVERIFY(QuestionsFor(missing.Address()).isEmpty());
        QCOMPARE(missing.requests.size(), 1);
        // The probe gets a free port from the system and releases it at the end of the block.
        // Connecting to it afterwards is refused, which stands for a server that cannot be
        // reached.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        QVERIFY(QuestionsFor(TinyHttpServer::AddressAt(closedPort)).isEmpty());
    }

    void firstStartAsksAndNoSendsNothing()
    {
        SetSwitch(QVariant());
        TinyHttpServer server("2.2");
        TFrmMain window({QStringLiteral("pagewright")});
        window.SetUpdateAddress(server.Address());
        bool asked = false;
        // Arranged before show(), since the window asks for consent as part of its start.
        OnNextModal([&](QWidget* modal) {
            asked = modal->objectName() == u"dlgUpdateConsent";
            QCOMPARE(server.requests.size(), 0);  // nothing before the answer
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
        });
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(asked, 10000);
        QVERIFY(CheckNewVersionAnswered());
        QVERIFY(!ReadCheckNewVersion());
        QVERIFY(!window.findChild<QAction*>(QStringLiteral("N9"))->isChecked());
        // The answer is kept: the next start neither asks nor sends.
        TFrmMain next({QStringLiteral("pagewright")});
        // The second window gets the same server, so a request from either one would appear in the
        // same list.
        next.SetUpdateAddress(server.Address());
        next.show();
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(server.requests.isEmpty());
    }

    void firstStartYesSwitchesTheCheckOnAndYesOpensTheHomePage()
    {
        SetSwitch(QVariant());
        TinyHttpServer server("2.2");
        TFrmMain window({QStringLiteral("pagewright")});
        window.SetUpdateAddress(server.Address());
        QString question;
        OnNextModal([&](QWidget* consent) {
            QCOMPARE(consent->objectName(), QStringLiteral("dlgUpdateConsent"));
            // Arranged before Yes is clicked, so the version question cannot slip past. Its timer
            // first fires after the click has returned, when the consent box is already closed and
            // can't be mistaken for the question.
            OnNextModal([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            });
            qobject_cast<QMessageBox*>(consent)->button(QMessageBox::Yes)->click();
        });
        m_opened.clear();
        window.show();
        // Read without waiting: the consent has to be answered by the time show() returns.
        QVERIFY(ReadCheckNewVersion());
        QVERIFY(window.findChild<QAction*>(QStringLiteral("N9"))->isChecked());
        // This wait covers the whole chain of request, reply, question and Yes. Once the address
        // has arrived, the question's text and the request are settled and can be compared
        // directly.
        QTRY_COMPARE_WITH_TIMEOUT(m_opened, QList<QUrl>{QUrl(AppInfo().HomePage)}, 10000);
        QCOMPARE(question, QStringLiteral("Newer version (2.2) was found, do you want to download?"));
        QCOMPARE(server.requests, QStringList{ExpectedRequest});
    }

    void switchedOffSendsNoRequest()
    {
        SetSwitch(false);
        TinyHttpServer server("2.2");
        TFrmMain window({QStringLiteral("pagewright")});
        window.SetUpdateAddress(server.Address());
        window.show();
        // The window decides while it is shown: no check was started.
        QVERIFY(!window.findChild<TThreadCheckNewVersion*>());
        QVERIFY(server.requests.isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
        QAction* item = window.findChild<QAction*>(QStringLiteral("N9"));
        QVERIFY(!item->isChecked());
        // Each trigger must reach the stored setting at once, with no restart of the window.
        item->trigger();
        QVERIFY(ReadCheckNewVersion());
        item->trigger();
        QVERIFY(!ReadCheckNewVersion());
    }
};

// Runs during static initialisation, before main() walks the registry; the test object itself is
// made later by the factory.
PW_UI_TEST(UpdateCheckTest)

}  // namespace pw::test

#include "UpdateCheckTest.moc"
