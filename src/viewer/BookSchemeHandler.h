// Serves a book's files to the web view under the book:// scheme.
#pragma once

#include <QHash>
#include <QWebEngineUrlSchemeHandler>

namespace pw::viewer {

class ViewerBook;

class BookSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // The book is borrowed and must outlive the handler. Call Register
    // before the application object exists.
    explicit BookSchemeHandler(ViewerBook& book, QObject* parent = nullptr);
    static void Register();

    // Reads the HTML file `entryName` in `charset` from now on; an empty
    // charset goes back to the page's own declaration.
    void SetCharset(const QString& entryName, const QByteArray& charset);
    QByteArray Charset(const QString& entryName) const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    ViewerBook& m_book;
    QHash<QString, QByteArray> m_charsets;  // by lower-cased entry name
};

}  // namespace pw::viewer
