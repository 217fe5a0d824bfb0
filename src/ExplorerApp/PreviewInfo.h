#pragma once

#include <stop_token>

#include <QList>
#include <QLocale>
#include <QString>

#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/FileMetadata.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorerapp {

/// One label and value of the preview pane's information section: a strings-table key and the value shown.
struct PreviewRow {
    QString labelKey;
    QString value;

    bool operator==(const PreviewRow&) const = default;
};

/// What the preview pane's information section says of one item, without widgets, so that the command line
/// prints what the pane shows.
class PreviewInfo final {
public:
    PreviewInfo() = delete;

    /// Longer names are cut to this many characters, the last one an ellipsis.
    static constexpr int nameLimit = 120;

    /// The name line: the name as shown to people, without controls and line breaks, cut at `nameLimit`.
    static QString nameText(const explorer::FileEntry& entry);
    /// The name's tool tip: the whole name as shown to people.
    static QString nameToolTip(const explorer::FileEntry& entry);
    /// Kind, location (the containing folder) and, when known, the modification date.
    static QList<PreviewRow> fixedRows(const explorer::FileEntry& entry, const QString& kindText,
                                       const QLocale& locale);
    /// The metadata lines as rows.
    static QList<PreviewRow> metadataRows(const QList<explorer::MetadataLine>& lines);
    /// Abbreviated date ("15 Dec 2026") and short time, in the locale's words and order.
    static QString dateText(WallClock::time_point when, const QLocale& locale);
    /// The folder holding the item; "/" for the root and for items directly in it.
    static QString containingFolder(const QString& path);
    /// Whether the item's metadata is worth reading: an image, audio, video or document, and no plain folder.
    static bool readsMetadata(const explorer::FileEntry& entry);
    /// The metadata the pane reads for an item of class `kind` (the metadata reader's values, and for a PDF its
    /// page count). Blocks: for the I/O pool and the command line.
    static explorer::Metadata readMetadata(const QString& path, explorer::ContentClass kind, std::stop_token stop);
    /// The locale of the suite's chosen language, else the system's.
    static QLocale interfaceLocale();
};

}  // namespace qv::explorerapp
