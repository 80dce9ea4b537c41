// TThreadCheckNewVersion: asking the maker's update service for a newer
// version, once per start.
#pragma once

#include <QThread>

class QWidget;

namespace pw {

class TCustomLang;

// The address the check asks: UpdateUrl followed by Version.
QString UpdateRequestAddress();

// The per-user switch "Settings/CheckNewVersion": off until the author
// switches it on; whether the author was asked yet. GUI thread.
bool CheckNewVersionAnswered();
bool ReadCheckNewVersion();
void WriteCheckNewVersion(bool on);

// One check on a thread of its own: GET `address`, and when the reply names
// a newer version (see NewerVersionOf), emits NewVersionFound with the
// "NewVersionFound" text of `messages`, "$version" replaced. Every failure
// ends the check silently. Destroying the object ends a request still
// waiting and waits for the thread. `messages` must outlive the thread.
class TThreadCheckNewVersion final : public QThread {
    Q_OBJECT
public:
    TThreadCheckNewVersion(QString address, const TCustomLang& messages, QObject* parent = nullptr);
    ~TThreadCheckNewVersion() override;

signals:
    // Emitted on the check's thread; connect it queued to a GUI object.
    void NewVersionFound(const QString& question);

protected:
    void run() override;

private:
    QString m_address;
    const TCustomLang& m_messages;
};

// GUI thread: asks `question` with Yes and No; Yes opens AppInfo().HomePage
// with the desktop's handler for web addresses.
void AskToDownload(QWidget* parent, const QString& question);

}  // namespace pw
