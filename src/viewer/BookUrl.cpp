// Mapping between entry names and book addresses.
#include "viewer/BookUrl.h"

#include <QUrlQuery>

namespace pw::viewer {

// Translates entry names into addresses of the book scheme and back, and packs an outside address
// into the address of a blocked page. Both kinds share the scheme and differ by host, so
// EntryOfUrl answers empty for a blocked page and BlockedAddressOf empty for a book file.
QUrl UrlOfEntry(const QString& entryName)
{
    QString path = entryName;
    QString fragment;
    // The first # splits the name: "dir\a.html#s1" gives the path "dir/a.html" and the fragment
    // "s1".
    if (const qsizetype hash = path.indexOf(u'#'); hash >= 0) {
        fragment = path.mid(hash + 1);
        path.truncate(hash);
    }
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    QUrl url;
    url.setScheme(QString::fromLatin1(BookScheme));
    url.setHost(QString::fromLatin1(BookHost));
    // Decoded mode takes a percent sign in a file name literally and encodes it, so EntryOfUrl's
    // full decoding gives the same name back.
    url.setPath(u'/' + path, QUrl::DecodedMode);
    if (!fragment.isEmpty())
        url.setFragment(fragment, QUrl::DecodedMode);
    return url;
}

QString EntryOfUrl(const QUrl& url)
{
    if (url.scheme() != QLatin1String(BookScheme) || url.host() != QLatin1String(BookHost))
        return {};
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path.replace(u'/', u'\\');
}

namespace {

constexpr char BlockedHost[] = "blocked";
constexpr char AddressKey[] = "address";

}  // namespace

QUrl BlockedPageUrl(const QUrl& address)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(BookScheme));
    url.setHost(QString::fromLatin1(BlockedHost));
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    // Encoded beforehand so that an & inside the address can't start a second query item;
    // BlockedAddressOf undoes this.
    query.addQueryItem(QString::fromLatin1(AddressKey), QString::fromUtf8(QUrl::toPercentEncoding(address.toString())));
    url.setQuery(query);
    return url;
}

QUrl BlockedAddressOf(const QUrl& url)
{
    if (url.scheme() != QLatin1String(BookScheme) || url.host() != QLatin1String(BlockedHost))
        return {};
    return QUrl(QUrl::fromPercentEncoding(QUrlQuery(url).queryItemValue(QString::fromLatin1(AddressKey)).toUtf8()));
}

bool IsOutsideAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

}  // namespace pw::viewer
