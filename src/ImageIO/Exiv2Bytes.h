#pragma once

#include <optional>

#include <exiv2/exiv2.hpp>

#include <QByteArray>

// Shared by this library's metadata writers; not part of its interface.
namespace qv::image {

/// A byte array's bytes as exiv2 takes them.
inline const Exiv2::byte* exivBytes(const QByteArray& bytes)
{
    return reinterpret_cast<const Exiv2::byte*>(bytes.constData());
}

/// Writes the image's metadata into its in-memory file and gives that file's bytes; none when exiv2's memory I/O
/// fails or reads short. Exiv2 exceptions pass to the caller.
inline std::optional<QByteArray> writtenBytes(Exiv2::Image& image)
{
    image.writeMetadata();
    Exiv2::BasicIo& io = image.io();
    if (io.open() != 0)
        return std::nullopt;
    const long size = io.size();
    if (size < 0)
        return std::nullopt;
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    io.seek(0, Exiv2::BasicIo::beg);
    const long got = io.read(reinterpret_cast<Exiv2::byte*>(out.data()), size);
    io.close();
    if (got != size)
        return std::nullopt;
    return out;
}

}  // namespace qv::image
