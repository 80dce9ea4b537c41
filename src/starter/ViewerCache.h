// The rich viewer a book carries, written once per version to the user's
// cache folder so that it can be started.
#pragma once

#include "format/Bytes.h"

#include <optional>
#include <string>

namespace pw {

// $XDG_CACHE_HOME/pagewright, or ~/.cache/pagewright; empty when neither
// variable names a folder.
std::string ViewerCacheFolder();

// The path of the viewer program `image` in `folder`, named by the SHA-256
// of its bytes. The folder is made when missing and must belong to this user
// and be writable by no one else; a copy that differs from `image` is
// replaced. The file is written whole through a temporary file and renamed.
// Nothing, with `error` saying why, when the folder cannot be used or the
// file cannot be written (a full or read-only disk).
std::optional<std::string> CacheViewer(ByteSpan image, const std::string& folder, std::string& error);

}  // namespace pw
