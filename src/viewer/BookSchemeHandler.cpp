// Book files as web view replies.
#include "viewer/BookSchemeHandler.h"

#include "viewer/BookUrl.h"
#include "viewer/ViewerBook.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace pw::viewer {

// Answers the web view's requests for book addresses. requestStarted turns the address into an
// entry name, has the book fetch that file in the charset remembered for it, and replies with the
// bytes and their MIME type. SetCharset and Charset share a map keyed by lower-cased entry name,
// so a new choice counts from the next request of that page.
BookSchemeHandler::BookSchemeHandler(ViewerBook& book, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_book(book)
{}

void BookSchemeHandler::Register()
{
    QWebEngineUrlScheme scheme(BookScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void BookSchemeHandler::SetCharset(const QString& entryName, const QByteArray& charset)
{
    if (charset.isEmpty())
        m_charsets.remove(entryName.toLower());
    else
        m_charsets.insert(entryName.toLower(), charset);
}

QByteArray BookSchemeHandler::Charset(const QString& entryName) const
{
    return m_charsets.value(entryName.toLower());
}

void BookSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The job is the buffer's parent, so the buffer stays alive while the reply is read and is
    // deleted with the job.
    auto* buffer = new QBuffer(job);
    if (const QUrl blocked = BlockedAddressOf(job->requestUrl()); !blocked.isEmpty()) {
        buffer->setData(BlockedAddressPage(blocked.toString()));
        job->reply("text/html; charset=utf-8", buffer);
        return;
    }
    const QString entry = EntryOfUrl(job->requestUrl());
    FetchedFile file = m_book.Fetch(entry, Charset(entry));
    buffer->setData(std::move(file.Bytes));
    job->reply(file.MimeType, buffer);
}

}  // namespace pw::viewer
