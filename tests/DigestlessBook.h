// A book as it was before the digest: the same bytes with the digest and
// program digest entries left out of the index, for the tests and
// benchmarks that compare both.
#pragma once

#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"

inline QByteArray WithoutDigest(const QByteArray& book)
{
    pw::MemoryHost host(book);
    pw::TResFileAccess access(host);
    access.RemoveIndex();
    pw::TResIdxBuilder index;
    for (const pw::TResEntry& entry : access.Index().Entries()) {
        if (entry.Name != pw::EntryBookDigest && entry.Name != pw::EntryProgramDigest)
            index.Add(entry);
    }
    index.WriteIndex(host);
    return host.TakeBytes();
}
