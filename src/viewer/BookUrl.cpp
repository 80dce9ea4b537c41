// Mapping between entry names and book addresses.
#include "viewer/BookUrl.h"

namespace pw::viewer {

QUrl UrlOfEntry(const QString& entryName)
{
    QString path = entryName;
    QString fragment;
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

bool IsOutsideAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

}  // namespace pw::viewer
