#pragma once

#include <optional>
#include <set>

#include <QList>
#include <QLocale>
#include <QString>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {

/// What the status bar says about the shown folder: how many items, how many selected and their size, and the
/// free space of the volume.
struct StatusSummary {
    qint64 itemCount = 0;
    qint64 selectedCount = 0;
    std::optional<qint64> selectedBytes;
    std::optional<quint64> freeBytes;

    struct Selection {
        qint64 count = 0;
        std::optional<qint64> bytes;
        bool operator==(const Selection&) const = default;
    };

    /// The selected entries (indices outside the list ignored; with `deduplicating` one per path, as when a
    /// grouping by tags lists an item twice) and the summed known sizes of the selected files and packages, none
    /// when not one size was known. The sum stops at the largest count rather than wrapping.
    static Selection selection(const QList<FileEntry>& entries, const std::set<qint64>& indices, bool deduplicating);

    /// The item count, then the selection with or without its size, then the free space, joined by a middle dot;
    /// numbers and sizes in the locale's form, words in its language.
    QString text(const QLocale& locale) const;

    bool operator==(const StatusSummary&) const = default;
};

}  // namespace qv::explorer
