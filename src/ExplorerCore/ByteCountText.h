#pragma once

#include <QLocale>
#include <QString>

namespace qv::explorer {

/// The explorer's file byte counts: the suite's byte-count formatter with decimal units chosen automatically,
/// no exact count added, and zero spelled as the word of "explorer.bytes.zero".
class ByteCountText final {
public:
    ByteCountText() = delete;

    static QString text(qint64 bytes, const QLocale& locale = QLocale());
};

}  // namespace qv::explorer
