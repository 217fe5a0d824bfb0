#pragma once

#include <QLocale>
#include <QString>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {

/// The hover text of an item: kind, link, size, modification time, the volume of an item in a volume's trash and
/// the tags, one line each where known. Any thread; date formats are made once per locale.
class ItemTooltip final {
public:
    ItemTooltip() = delete;

    static QString text(const FileEntry& entry, const QLocale& locale);
    /// The medium date and short time of the locale, in the current time zone.
    static QString dateText(WallClock::time_point when, const QLocale& locale);
};

}  // namespace qv::explorer
