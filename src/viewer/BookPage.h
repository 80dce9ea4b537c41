// The web page of the viewer: book addresses only, outside links handed to
// the desktop on a real click, nothing loaded from the network, and a page
// that cannot trap the reader in dialogs or an endless script.
#pragma once

#include "app/Messages.h"
#include "viewer/ReaderStore.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

namespace pw::viewer {

// Blocks every request that is not for the book itself (or data the page
// made), so a page can neither load from the network nor read local files.
class OfflineInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

// Sets up the web engine for book pages and brings in the viewer's
// resources; call before the application object exists.
void PrepareWebEngine();

class BookPage final : public QWebEnginePage {
    Q_OBJECT
public:
    // `allowCopy` false makes text unselectable and stops copying. The
    // messages are borrowed and must outlive the page.
    BookPage(QWebEngineProfile* profile, bool allowCopy, const TCustomLang& messages, QObject* parent = nullptr);

    // Colours this page and every page after it; pictures keep theirs.
    void SetColours(PageColours colours);

    // A page whose scripts have not let it answer for `milliseconds` while
    // shown is reported unresponsive (10 s unless set).
    void SetUnresponsiveAfter(int milliseconds) { m_unresponsiveAfter = milliseconds; }
    bool IsUnresponsive() const { return m_unresponsive; }
    // Ends the page's renderer, however busy; renderProcessTerminated follows.
    void StopPage();

signals:
    // The reader clicked a link to an address outside the book (any scheme;
    // the receiver decides what may leave).
    void OutsideLinkClicked(const QUrl& url);
    // The page has stopped answering; Responsive when it answers again.
    void Unresponsive();
    void Responsive();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Book pages meant for a new window open in this one, in its history.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value, QString* result) override;

private:
    void InsertScript(const QString& name, const QString& source, quint32 world, bool subFrames = true);
    // Shows one of the page's dialogs; false when it was cancelled or the
    // reader has stopped this page's dialogs.
    bool ShowPageDialog(const QString& message, bool withCancel, QString* value);
    void CheckResponse();

    const TCustomLang& m_messages;
    QString m_token;  // known to our own scripts only
    int m_dialogsShown = 0;
    bool m_dialogsStopped = false;
    QTimer m_watch;
    QElapsedTimer m_sinceAnswer;
    int m_unresponsiveAfter = 10000;
    bool m_unresponsive = false;
};

}  // namespace pw::viewer
