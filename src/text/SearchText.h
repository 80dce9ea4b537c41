// What the reader's search knows of a page: its title and readable text.
#pragma once

#include "text/PageText.h"

#include <QByteArrayView>
#include <optional>

namespace pw {

// The search text of a packed file by its entry name and bytes: HTML pages
// are decoded (DecodePage) and their text extracted; plain text files are
// taken whole, blanks collapsed; other files have none. A page without a
// title is titled by its file name. Never throws. Reentrant.
std::optional<PageText> SearchTextOf(const QString& entryName, QByteArrayView bytes);

}  // namespace pw
