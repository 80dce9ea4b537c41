// The payload codings over Qt byte arrays; the bytes are the format library's.
#include "container/StreamCodec.h"

#include "Error.h"
#include "format/Codec.h"

namespace pw {

namespace {

// Wraps the codec routines, which write into buffers supplied by the caller, for Qt byte arrays.
// Each function asks the codec for a size, allocates that much, lets it fill the buffer and trims
// what is left over. The cipher functions report an unusable size as false before they change the
// caller's array.
ByteSpan Bytes(QByteArrayView view)
{
    return {reinterpret_cast<const std::uint8_t*>(view.data()), std::size_t(view.size())};
}

MutableByteSpan Bytes(QByteArray& array)
{
    return {reinterpret_cast<std::uint8_t*>(array.data()), std::size_t(array.size())};
}

std::string_view Text(QByteArrayView view)
{
    return {view.data(), std::size_t(view.size())};
}

}  // namespace

QByteArray CompressStream(QByteArrayView source, int level)
{
    return FormatErrorsAsError([&] {
        // The compressed size is not known beforehand, so the buffer takes the upper bound and is
        // then cut to the bytes really written.
        QByteArray image(qsizetype(codec::CompressedBound(std::size_t(source.size()), level)), Qt::Uninitialized);
        image.truncate(qsizetype(codec::CompressInto(Bytes(source), level, Bytes(image))));
        return image;
    });
}

QByteArray DecompressStream(QByteArrayView image)
{
    return FormatErrorsAsError([&] {
        QByteArray plain(qsizetype(codec::AnnouncedLength(Bytes(image))), Qt::Uninitialized);
        codec::DecompressInto(Bytes(image), Bytes(plain));
        return plain;
    });
}

CipherKey MakeCipherKey(QByteArrayView keyText)
{
    return codec::MakeCipherKey(Text(keyText));
}

bool EncipherStream(QByteArray& stream, QByteArrayView keyText)
{
    const std::optional<std::size_t> imageSize = codec::EncipheredSize(std::size_t(stream.size()));
    if (!imageSize)
        return false;
    // Taken before the resize, since the plain bytes are enciphered in place at the front of the
    // grown array: 13 bytes are padded to 16 and, with the length word, make 20.
    const qsizetype plainSize = stream.size();
    stream.resize(qsizetype(*imageSize));
    codec::EncipherInto(Bytes(stream).first(std::size_t(plainSize)), codec::MakeCipherKey(Text(keyText)),
                        Bytes(stream));
    return true;
}

bool DecipherStream(QByteArrayView image, QByteArray& destination, QByteArrayView keyText)
{
    const std::optional<std::size_t> plainSize = codec::DecipheredSize(Bytes(image));
    if (!plainSize)
        return false;
    // Room for the padded data, not just the plain bytes: a 20-byte image deciphers to 16 bytes,
    // then is cut to its stored length, say 13.
    QByteArray plain(image.size() - qsizetype(codec::LengthWordSize), Qt::Uninitialized);
    codec::DecipherInto(Bytes(image), codec::MakeCipherKey(Text(keyText)), Bytes(plain));
    plain.truncate(qsizetype(*plainSize));
    // Assigned last, so the destination keeps its old contents until the result is complete.
    destination = std::move(plain);
    return true;
}

}  // namespace pw
