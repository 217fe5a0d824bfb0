#pragma once

#include <QLocale>
#include <QString>

#include "QuorvelleCore/Foundation/OptionSet.h"

namespace qv {

/// Decimal units (1 KB = 1000 bytes) a byte count may be shown in.
class ByteUnits final : public OptionSet<ByteUnits, quint8> {
public:
    using OptionSet::OptionSet;
    constexpr ByteUnits() = default;
    constexpr ByteUnits(std::initializer_list<ByteUnits> members) : OptionSet(fold(members)) {}

    static const ByteUnits bytes;
    static const ByteUnits kilobytes;
    static const ByteUnits megabytes;
    static const ByteUnits gigabytes;
    static const ByteUnits terabytes;
};

inline constexpr ByteUnits ByteUnits::bytes{quint8(1)};
inline constexpr ByteUnits ByteUnits::kilobytes{quint8(2)};
inline constexpr ByteUnits ByteUnits::megabytes{quint8(4)};
inline constexpr ByteUnits ByteUnits::gigabytes{quint8(8)};
inline constexpr ByteUnits ByteUnits::terabytes{quint8(16)};

/// A byte count for people: the largest allowed unit in which the count is at least 1 (else the smallest
/// allowed one), decimal units, with the locale's digits and separators. Bytes and kilobytes show whole numbers;
/// larger units one decimal below 100 and whole numbers from 100 on, rounded half away from zero. "Zero KB" is
/// written "0 KB". An empty set allows every unit.
QString formatByteCount(qint64 bytes, ByteUnits allowed, const QLocale& locale = QLocale());

/// A file's size as every list and panel of the suite shows it: `formatByteCount` with every unit in `locale`,
/// and zero as the words of "common.bytes.zero" in the suite's language. Pass the window's locale (`L::locale()`).
QString fileSizeText(qint64 bytes, const QLocale& locale);

}  // namespace qv
