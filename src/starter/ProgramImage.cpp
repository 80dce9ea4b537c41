// A program's extent from its own headers: for ELF the furthest segment or
// section header table, for PE the furthest section's raw data; and the
// starter's mark near its start.
#include "starter/ProgramImage.h"

#include "format/Bytes.h"
#include "format/FormatError.h"
#include "format/IconLayout.h"
#include "format/ReadOnlyFile.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pw {

namespace {

// Works out from a program's own headers where its bytes should stop and compares that with the
// file's real size. ShapeOfProgram picks the ELF or PE calculation by the first bytes, and both
// calculations fetch little-endian header fields through Load. CarriesBookMark works apart from
// this and looks only at the file's start. Both public functions turn a FormatError into an
// ordinary answer.
template <typename T>
T Load(const ReadOnlyFile& file, std::int64_t offset)
{
    std::uint8_t bytes[sizeof(T)];
    file.ReadAt(offset, bytes, sizeof bytes);
    return LoadLittleEndian<T>(bytes);
}

// A 64-bit ELF program's end, with the icon image appended after it.
std::int64_t ElfEnd(const ReadOnlyFile& file)
{
    const auto headers = Load<std::uint64_t>(file, 0x20);  // e_phoff
    const auto sections = Load<std::uint64_t>(file, 0x28);  // e_shoff
    const auto headerCount = Load<std::uint16_t>(file, 0x38);
    const auto sectionSize = Load<std::uint16_t>(file, 0x3a);
    const auto sectionCount = Load<std::uint16_t>(file, 0x3c);
    std::int64_t end = std::int64_t(sections) + std::int64_t(sectionSize) * sectionCount;
    for (std::uint16_t i = 0; i < headerCount; ++i) {
        // Each program header takes 56 bytes, with the file offset at 8 and the size in the file
        // at 32: a segment at 4096 holding 512 bytes ends at 4608.
        const std::int64_t header = std::int64_t(headers) + 56 * i;
        end = std::max<std::int64_t>(end,
                                     Load<std::uint64_t>(file, header + 8) + Load<std::uint64_t>(file, header + 32));
    }
    return end + std::int64_t(icon::ImageSize);
}

std::int64_t PeEnd(const ReadOnlyFile& file)
{
    const auto pe = Load<std::uint32_t>(file, 0x3c);
    const auto sectionCount = Load<std::uint16_t>(file, pe + 6);
    const auto optionalSize = Load<std::uint16_t>(file, pe + 20);
    std::int64_t end = 0;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        // The section table follows the 4-byte signature, the 20-byte file header and the optional
        // header: with pe 128 and optionalSize 240, the first entry is at 392, the second at 432.
        const std::int64_t section = std::int64_t(pe) + 24 + optionalSize + 40 * i;
        end = std::max<std::int64_t>(end, std::int64_t(Load<std::uint32_t>(file, section + 20))
                                              + Load<std::uint32_t>(file, section + 16));
    }
    return end;
}

}  // namespace

ProgramShape ShapeOfProgram(const std::string& path)
{
    try {
        const ReadOnlyFile file(path);
        const auto magic = Load<std::uint32_t>(file, 0);
        const std::int64_t end = magic == 0x464c457f          ? ElfEnd(file)  // "\x7fELF"
                                 : (magic & 0xffff) == 0x5a4d ? PeEnd(file)  // "MZ"
                                                              : -1;
        if (end >= 0)
            return file.Size() == end ? ProgramShape::Alone : ProgramShape::Other;
    } catch (const FormatError&) {
        // Too short for its own headers.
    }
    return ProgramShape::NotAProgram;
}

bool CarriesBookMark(const std::string& path)
{
    try {
        const ReadOnlyFile file(path);
        // Capped at the file's size, so that a file shorter than BookMarkReach is not read past
        // its end.
        std::vector<std::uint8_t> start(std::size_t(std::min<std::int64_t>(file.Size(), BookMarkReach)));
        file.ReadAt(0, start.data(), start.size());
        const std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
        if (text.starts_with("\177ELF"))
            return text.find(BookMark) != std::string_view::npos;
        // The size test must come first: substr throws std::out_of_range for a start beyond the
        // text, which the handler below does not catch.
        return text.starts_with("MZ") && text.size() > BookMarkInStub
               && text.substr(BookMarkInStub).starts_with(BookMark);
    } catch (const FormatError&) {
        return false;  // unreadable
    }
}

}  // namespace pw
