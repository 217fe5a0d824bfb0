#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <QList>
#include <QtGlobal>

namespace qv::phonescore {

/// Whether the device announced an operation code (its DeviceInfo's `supports`).
using SupportsOperation = std::function<bool(quint16 operation)>;

struct UploadLimits {
    qint64 wholeMax = 0xFFFFFFF3;   ///< the largest file sent whole: twelve less than the largest 32-bit length
    quint32 pieceSize = 0x2000000;  ///< bytes per piece, at least 1

    /// What every phone backend is built with; other limits serve tests.
    static constexpr UploadLimits standard() { return UploadLimits{}; }
    bool operator==(const UploadLimits&) const = default;
};

struct UploadPiece {
    quint64 offset = 0;
    quint32 length = 0;
    bool operator==(const UploadPiece&) const = default;
};

/// How a file goes to a phone: whole in one SendObjectInfo/SendObject pair, in pieces through the edit-object
/// extension (the first `first` bytes sent whole, then each piece with SendPartialObject in one edit bracket), or
/// not at all (`fileTooLarge`).
class UploadPlan final {
public:
    struct Whole {
        bool operator==(const Whole&) const = default;
    };
    struct Refused {
        bool operator==(const Refused&) const = default;
    };
    struct InPieces {
        quint32 first = 0;
        QList<UploadPiece> rest;  ///< ascending; the last one ends at the file's size
        bool operator==(const InPieces&) const = default;
    };
    using Value = std::variant<InPieces, Whole, Refused>;

    /// The most pieces a plan lists: 32 TiB at the standard piece size, more than any phone holds. A file that
    /// would need more is refused, not planned: its size comes from outside (a sparse local file may claim
    /// exabytes) and the list would not fit in memory.
    static constexpr quint64 maxPieces = quint64(1) << 20;

    UploadPlan() = default;
    UploadPlan(InPieces plan) : m_value(std::move(plan)) {}
    UploadPlan(Whole plan) : m_value(plan) {}
    UploadPlan(Refused plan) : m_value(plan) {}
    const Value& value() const { return m_value; }

    /// Whole up to `wholeMax`; beyond it in pieces when the device supports BeginEditObject, SendPartialObject and
    /// EndEditObject (asked in that order, until one is missing), else refused; refused too past `maxPieces`. A
    /// size not above one piece (only limits whose `wholeMax` is below `pieceSize` give one) is sent as its own
    /// first part, without pieces.
    static UploadPlan make(qint64 size, UploadLimits limits, const SupportsOperation& supports);

    bool operator==(const UploadPlan&) const = default;

private:
    Value m_value = Whole{};
};

/// Which partial-read operation fetches a range of an object.
class PartialRead final {
public:
    PartialRead() = delete;

    /// GetPartialObject while the range ends below 4 GiB and the device has it, else GetPartialObject64 when the
    /// device has it, else none. A range that would end past 2^64 has no operation.
    static std::optional<quint16> operation(quint64 offset, quint32 length, const SupportsOperation& supports);
    /// Whether partial reads reach every byte of an object of `size` bytes.
    static bool reaches(quint64 size, const SupportsOperation& supports);
};

}  // namespace qv::phonescore
