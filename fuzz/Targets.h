// The fuzz targets: one per reader of outside bytes. The libFuzzer mains,
// the seed writer and the replay test all run the same bodies from here.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <span>
#include <string_view>

namespace pw::fuzz {

struct Target {
    const char* Name;
    // The longest input worth trying; the fuzz runs pass it as -max_len.
    int MaxLength;
    // Feeds `input` to the reader. Damage the reader reports as pw::Error is
    // the expected answer and stays inside; a broken property aborts through
    // Require, and anything else escapes as a crash.
    void (*Run)(QByteArrayView input);
    // Small valid inputs made by our own writers. May throw Error.
    QList<QByteArray> (*Seeds)();
};

std::span<const Target> AllTargets();
// Null when no target has that name.
const Target* FindTarget(std::string_view name);

// Aborts with `what` on standard error when `holds` is false: a property of
// the reader that must hold for every input.
void Require(bool holds, const char* what);

}  // namespace pw::fuzz
