// The update check.
#include "ui/UpdateCheck.h"

#include "app/AppConstants.h"
#include "app/Messages.h"
#include "app/UpdateReply.h"
#include "ui/UserSettings.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>

namespace pw {

namespace {

const QString CheckNewVersionKey = QStringLiteral("Settings/CheckNewVersion");

}  // namespace

QString UpdateRequestAddress()
{
    return AppInfo().UpdateUrl + AppInfo().Version;
}

bool CheckNewVersionAnswered()
{
    // Tells "never asked" from "answered no", which ReadCheckNewVersion both reports as false.
    return UserSettings().contains(CheckNewVersionKey);
}

bool ReadCheckNewVersion()
{
    return UserSettings().value(CheckNewVersionKey, false).toBool();
}

void WriteCheckNewVersion(bool on)
{
    UserSettings().setValue(CheckNewVersionKey, on);
}

TThreadCheckNewVersion::TThreadCheckNewVersion(QString address, const TCustomLang& messages, QObject* parent)
    : QThread(parent), m_address(std::move(address)), m_messages(messages)
{}

TThreadCheckNewVersion::~TThreadCheckNewVersion()
{
    // Ends the event loop in run() and waits until run() has returned, because run() still uses
    // the members that are destroyed next.
    quit();
    wait();
}

void TThreadCheckNewVersion::run()
{
    // Created inside run() so that it belongs to this thread, where its requests must be made. The
    // reply is its child and goes with it.
    QNetworkAccessManager client;
    client.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* reply = client.get(QNetworkRequest(QUrl(m_address)));
    // The thread object itself lives in the thread that created it, so an automatic connection
    // would queue the call there. Direct runs it here, where the loop is waiting.
    connect(
        reply, &QNetworkReply::finished, this, [this] { quit(); }, Qt::DirectConnection);
    exec();
    // Ended early by the destructor: the client's end aborts the request.
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return;
    // Nothing may be thrown out of run(): an exception leaving a thread ends the whole program.
    try {
        const std::optional<QString> version = NewerVersionOf(QString::fromUtf8(reply->readAll()));
        if (version)
            emit NewVersionFound(NewVersionQuestion(m_messages.GetMsg(QStringLiteral("NewVersionFound")), *version));
    } catch (...) {
        // A check that cannot finish says nothing.
    }
}

void AskToDownload(QWidget* parent, const QString& question)
{
    if (QMessageBox::question(parent, AppInfo().ProductName, question) == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl(AppInfo().HomePage));
}

}  // namespace pw
