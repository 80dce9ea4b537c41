// The named character references of HTML, generated into NamedReferences.cpp.
#pragma once

#include "html/HtmlTokenizer.h"

#include <cstddef>

namespace pw::html {

// Sorted by name, byte by byte.
extern const NamedReference NamedReferenceTable[];
extern const std::size_t NamedReferenceCount;
// The length of the longest name, its ';' included.
extern const std::size_t NamedReferenceLongest;

}  // namespace pw::html
