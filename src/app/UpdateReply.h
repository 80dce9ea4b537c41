// What the update service's reply means, and the question it leads to.
#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace pw {

// The newer version the reply announces: the reply without leading and
// trailing blanks and control characters, when that reads as a finite
// decimal number greater than 0 in `locale` (its decimal separator, no group
// separators). Nothing for an empty reply, 0 or less, or any other text.
// Stateless; safe on any thread.
std::optional<QString> NewerVersionOf(const QString& reply, const QLocale& locale = QLocale());

// `message` with every "$version" (letter case ignored) replaced by `version`.
QString NewVersionQuestion(const QString& message, const QString& version);

}  // namespace pw
