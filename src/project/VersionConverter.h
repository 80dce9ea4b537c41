// TemVerConverter: telling a legacy XML project from a current one, and
// converting it into the current settings records.
#pragma once

#include "container/SettingsImage.h"

#include <optional>

class QIODevice;

namespace pw {

class t_eb_data_control;

// Stateless; every routine may be called from any thread on its own stream.
class TemVerConverter {
public:
    enum Version { LegacyVersion = 1, CurrentVersion = 2 };
    // Bytes the recognition reads.
    static constexpr qint64 HeaderSize = 20;

    // The converted settings when `stream` (an opened project file, read from
    // its start) holds a legacy document; nothing when it has the current
    // form. Throws Error when the file is shorter than HeaderSize, the
    // document is not well-formed, or a setting is missing or not a number.
    static std::optional<TeBookSet2> Convert(QIODevice& stream);

    // LegacyVersion when the first HeaderSize bytes open the root element
    // "ebook" (byte 0 at least 5, bytes 1..5 "ebook"), else CurrentVersion.
    // Reads from the start and leaves the stream after those bytes. Throws
    // Error when fewer bytes are there.
    static int DetectVersion(QIODevice& stream);

    // The settings of a loaded legacy document: the records filled from its
    // 22 settings, Global all zero, both trees empty. Throws the first
    // reader's Error, or Error for a build time that is not a number of days
    // within the years 100..9999.
    static TeBookSet2 BuildSettings(const t_eb_data_control& document);
};

}  // namespace pw
