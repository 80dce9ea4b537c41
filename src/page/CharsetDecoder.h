// TCharsetDecoder: web charset names to code pages and converters, after
// ICU's converter registry (the names ICU matches as it does for web pages).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pw {

// Code page numbers with a meaning of their own; 0 is the system code page
// (UTF-8 here).
inline constexpr int CodePageSystem = 0;
inline constexpr int CodePageUtf7 = 65000;
inline constexpr int CodePageUtf8 = 65001;

// The charset a page declares. Starts with nothing selected (code page 0,
// empty name). Not shared between threads; each object is independent.
class TCharsetDecoder {
public:
    // Selects `charset` as SetCharset does; the empty text selects nothing.
    explicit TCharsetDecoder(const QString& charset = QString());

    // Selects the charset that ICU knows by `name` (letter case, blanks and
    // punctuation ignored as ICU does). A name ICU does not know, an empty
    // one, or one equal to the current web name keeps the current selection.
    // Never throws.
    void SetCharset(const QString& name);

    // Windows code page number of the selection where ICU lists one, else
    // ICU's CCSID, else 0; 0 as long as nothing is selected.
    int CodePage() const { return m_codePage; }

    // Web (MIME, else IANA, else ICU) name of the selection; empty while
    // nothing is selected.
    QString Charset() const { return m_charset; }

    // Converts `bytes` from the selected charset, or from the system code page
    // while nothing is selected; malformed sequences become substitution
    // characters. Throws Error only when ICU cannot open the converter.
    QString ToUnicode(QByteArrayView bytes) const;

private:
    int m_codePage = CodePageSystem;
    QString m_charset;
    QByteArray m_converter;  // ICU's converter name; empty: the system code page
};

// The charset ICU's detector finds most likely for `bytes`, markup aside
// (an ICU name TCharsetDecoder selects); empty when it finds none.
// Reentrant.
QString DetectCharset(QByteArrayView bytes);

}  // namespace pw
