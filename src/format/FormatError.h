// The one exception type of the format library: a reason for the reader,
// naming the field and, where it helps, the offset.
#pragma once

#include <stdexcept>
#include <string>

namespace pw {

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace pw
