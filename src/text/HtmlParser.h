// THTMLParser: a page's title read the quick way, from its lines as plain
// text.
#pragma once

#include <QString>
#include <QStringList>

namespace pw {

class THTMLParser {
public:
    // The page's text, one entry per line; the caller fills it.
    QStringList Lines;

    // The text between the first bare "<TITLE>" and the first "</TITLE>"
    // (letter case ignored), with "&quot;" turned into '"' and nothing else
    // decoded or trimmed; lines are joined with CR LF. Empty when either tag
    // is missing or the end tag comes first. Never throws.
    QString GetTitle() const;
};

}  // namespace pw
