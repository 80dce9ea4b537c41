// Text answers compressed for clients that accept gzip.
#pragma once

#include "starter/serve/HttpResponse.h"

#include <string_view>

namespace pw::serve {

// `bytes` as a gzip member (RFC 1952); empty when compressing saves nothing.
Bytes Gzipped(const Bytes& bytes);

// Whether a response of `contentType` is text worth compressing.
bool IsCompressibleType(std::string_view contentType);

// Whether the Accept-Encoding value `accepted` takes gzip (not at q=0).
bool AcceptsGzip(std::string_view accepted);

}  // namespace pw::serve
