#pragma once

#include <optional>

#include <QHashFunctions>
#include <QtGlobal>

namespace qv::windowkit {

/// Names one window of another application. Numbers only, so it can be stored, compared, hashed and
/// passed between modules and threads freely.
///
/// Equality and hashing use all three fields: the same window seen with an accessibility element and
/// seen from the window list alone gives two different handles. Callers that must recognise a window
/// across that difference compare `id` and `ownerPID` themselves.
struct WindowHandle {
    /// Token of a handle whose window has no element. Tokens issued by a window service start at 0.
    static constexpr qint64 noAXElement = -1;

    WindowHandle() = default;
    WindowHandle(std::optional<quint32> id, qint32 ownerPID, qint64 axToken = noAXElement)
        : id(id), ownerPID(ownerPID), axToken(axToken)
    {
    }

    /// The window-list number; absent for a window known only through its element.
    std::optional<quint32> id;
    qint32 ownerPID = 0;
    qint64 axToken = noAXElement;

    bool hasAXElement() const { return axToken != noAXElement; }

    friend bool operator==(const WindowHandle&, const WindowHandle&) = default;
};

size_t qHash(const WindowHandle& handle, size_t seed = 0) noexcept;

}  // namespace qv::windowkit
