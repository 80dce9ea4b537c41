// The one exception type of the core: a message meant for the user.
#pragma once

#include <QString>
#include <stdexcept>

namespace pw {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace pw
