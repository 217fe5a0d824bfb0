#pragma once

#include <QLocale>
#include <QString>

namespace qv::explorer {

/// The explorer's file byte counts: the suite's one file-size formatter (`qv::fileSizeText`), so that the
/// listing, its panels and the file dialogs the explorer shows all write a size alike.
class ByteCountText final {
public:
    ByteCountText() = delete;

    static QString text(qint64 bytes, const QLocale& locale = QLocale());
};

}  // namespace qv::explorer
