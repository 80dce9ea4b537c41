// Fuzz target for the book digest: its parser, and a container that closes
// with the input as its digest, read by the core as every reader checks it.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "container/EntryNameStrings.h"
#include "container/HostStream.h"
#include "container/ResFileAccess.h"
#include "format/BookDigest.h"

namespace pw::fuzz {

namespace {

// Parses the input as a digest, then puts the same bytes behind one page in an in-memory container
// and compares the two outcomes. PageHashes and ContainerWithDigest must use the same name, extra
// bytes and page text, because those hashes predict what the container accepts. The record hash
// decides whether LoadIndex succeeds, and the payload hash decides whether ReadEntry returns the
// page.
ByteSpan Bytes(QByteArrayView view)
{
    return {reinterpret_cast<const std::uint8_t*>(view.data()), std::size_t(view.size())};
}

const QByteArray Page = "<p>a page</p>";
const QByteArray PageExtra(2, '\0');

digest::EntryHashes PageHashes()
{
    return digest::HashesOf("page.html", Bytes(PageExtra), Bytes(Page));
}

// One packed entry, then `digest` as the book digest.
QByteArray ContainerWithDigest(QByteArrayView digest)
{
    MemoryHost host;
    TResFileAccess access(host);
    access.AddEntry(Page, "page.html", PageExtra);
    access.AddEntry(digest, EntryBookDigest);
    access.FlushIndex();
    return host.TakeBytes();
}

}  // namespace

void RunDigest(QByteArrayView input)
{
    std::vector<digest::EntryHashes> hashes;
    std::string error;
    const bool parsed = digest::ParseDigest(Bytes(input), hashes, error);
    Require(parsed || !error.empty(), "a refused digest gives no reason");
    if (parsed) {
        // Writing the parsed hashes back must give the input byte for byte, so the parser may
        // accept only the one form that DigestImage writes.
        const ByteVector written = digest::DigestImage(hashes);
        Require(QByteArrayView(written.data(), qsizetype(written.size())) == input,
                "a digest that parses writes back different bytes");
    }
    if (input.isEmpty())
        return;  // an empty entry reads as missing
    MemoryHost host(ContainerWithDigest(input));
    TResFileAccess access(host);
    const bool opened = access.LoadIndex() != 0;
    // The container holds one page besides its digest, so a fitting digest has exactly one
    // element. The payload hash is left out here because it is judged only when the page is read.
    const bool fits = parsed && hashes.size() == 1 && hashes[0].record == PageHashes().record;
    Require(opened == fits, "the container takes a digest that does not fit its index, or refuses one that does");
    if (!opened)
        return;
    const bool matches = hashes[0].payload == PageHashes().payload;
    try {
        // ReadEntry runs before matches is looked at, so a wrong payload hash has to end in
        // DamageError. Returning the page in that case fails the check.
        Require(access.ReadEntry("page.html") == Page && matches, "a page the digest does not name is read");
    } catch (const DamageError&) {
        Require(!matches, "a page the digest names is refused");
    }
}

QList<QByteArray> DigestSeeds()
{
    const auto seed = [](const std::vector<digest::EntryHashes>& hashes) {
        const ByteVector image = digest::DigestImage(hashes);
        return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    };
    const digest::EntryHashes page = PageHashes();
    // In order: a digest that fits, one with no hashes, one with a hash too many, one whose record
    // is only default-initialised, and one with the right record but a default payload, which
    // opens and must then refuse the page.
    return {seed({page}), seed({}), seed({page, page}), seed({digest::EntryHashes{}}), seed({{page.record, {}}})};
}

}  // namespace pw::fuzz
