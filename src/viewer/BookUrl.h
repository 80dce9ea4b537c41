// Addresses of a book's files in the web view: book://book/dir/page.html
// stands for the entry "dir\page.html".
#pragma once

#include <QString>
#include <QUrl>

namespace pw::viewer {

inline constexpr char BookScheme[] = "book";
inline constexpr char BookHost[] = "book";

// The address of the packed file `entryName`; a "#fragment" after the name
// is kept as the address's fragment. Backslashes and slashes both separate
// folders.
QUrl UrlOfEntry(const QString& entryName);

// The entry name an address of the book scheme stands for: its decoded path
// without the leading slash, slashes turned into backslashes. Empty for
// addresses of other schemes or hosts.
QString EntryOfUrl(const QUrl& url);

// Our own page saying that `address` was not opened, and back: the address
// such a page stands for (empty for any other address).
QUrl BlockedPageUrl(const QUrl& address);
QUrl BlockedAddressOf(const QUrl& url);

// True for the addresses the reader's browser or mail program opens.
bool IsOutsideAddress(const QUrl& url);

}  // namespace pw::viewer
