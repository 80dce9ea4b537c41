// The one exception type of the core: a message meant for the user.
#pragma once

#include "format/FormatError.h"

#include <QString>
#include <stdexcept>

namespace pw {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Bytes of a book that are not those its author packed: a reader names the
// entry and serves or writes none of it.
class DamageError : public Error {
public:
    using Error::Error;
};

// Runs `work`, turning the format library's errors into the core's.
template <typename Work>
auto FormatErrorsAsError(Work&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const FormatError& error) {
        throw Error(QString::fromUtf8(error.what()));
    }
}

}  // namespace pw
