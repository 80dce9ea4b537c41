// The table of fuzz targets.
#include "Targets.h"

#include "TargetBodies.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace pw::fuzz {

namespace {

// Lengths: a container or book with a few entries, a compressed page, a tree
// of some hundred nodes, a project file, a page, a language file, a small
// picture, a small book behind a viewer program, an icon image, a few
// request heads; a search index of a few pages, and one entry of an index
// in parts; a digest of a hundred entries; a program's record; a signature
// entry or a key file; a page to scan.
const std::array<Target, 19> Table = {{
    {"container", 65536, RunContainer, ContainerSeeds},
    {"decompress", 16384, RunDecompress, DecompressSeeds},
    {"decipher", 4096, RunDecipher, DecipherSeeds},
    {"book", 65536, RunBook, BookSeeds},
    {"archive", 65536, RunArchive, ArchiveSeeds},
    {"digest", 4096, RunDigest, DigestSeeds},
    {"program", 256, RunProgramDigest, ProgramDigestSeeds},
    {"tree", 16384, RunTree, TreeSeeds},
    {"legacy", 16384, RunLegacy, LegacySeeds},
    {"html", 8192, RunHtml, HtmlSeeds},
    {"pagescan", 16384, RunPageScan, PageScanSeeds},
    {"search", 16384, RunSearchIndex, SearchIndexSeeds},
    {"searchparts", 16384, RunSearchParts, SearchPartsSeeds},
    {"ini", 4096, RunIni, IniSeeds},
    {"jpeg", 16384, RunJpeg, JpegSeeds},
    {"viewer", 65536, RunViewer, ViewerSeeds},
    {"icon", 8192, RunIcon, IconSeeds},
    {"serve", 16384, RunServe, ServeSeeds},
    {"signature", 4096, RunSignature, SignatureSeeds},
}};

}  // namespace

std::span<const Target> AllTargets()
{
    return Table;
}

const Target* FindTarget(std::string_view name)
{
    for (const Target& target : Table)
        if (name == target.Name)
            return &target;
    return nullptr;
}

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

}  // namespace pw::fuzz
