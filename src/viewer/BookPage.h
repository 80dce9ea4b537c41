// The web page of the viewer: book addresses only, outside links handed to
// the desktop, nothing loaded from the network.
#pragma once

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

class BookPage final : public QWebEnginePage {
    Q_OBJECT
public:
    // `allowCopy` false makes text unselectable and stops copying.
    BookPage(QWebEngineProfile* profile, bool allowCopy, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Links meant for a new window open in this one.
    QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace pw::viewer
