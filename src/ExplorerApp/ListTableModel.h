#pragma once

#include <functional>
#include <memory>

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QPointer>

#include "ExplorerApp/ListingPresentation.h"
#include "ExplorerCore/ColumnLayout.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/IconStyle.h"
#include "ExplorerImageIO/ThumbnailStore.h"

namespace qv::explorerapp {

/// The details table's rows over the listing controller's presented listing: one row per entry and, when the
/// listing is grouped, a header row before each group, which spans the row, cannot be selected and shows the
/// group's title. Read only; the controller replaces what it shows.
class ListTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        /// The entry index of an item row; invalid for a header row.
        EntryIndexRole = Qt::UserRole + 1,
        IsHeaderRole,
        /// The item is marked cut: drawn in the disabled text colour, its icon at 0.4 opacity.
        DimmedRole,
        /// The name cell keeps the check-box slot before the icon.
        CheckboxSlotRole,
        /// The item's thumbnail once it has come (QImage); none while the type icon stands in.
        ThumbnailRole,
    };

    /// What the cells show beside the entry itself; 113's icons and kind texts come in through these.
    struct Presentation {
        bool showsExtensions = true;
        bool showsTooltips = true;
        bool usesCheckboxes = false;
        explorer::IconStyle iconStyle = explorer::IconStyle::byType;
        bool isSearching = false;
        QHash<QString, QString> searchInnerPaths;
    };
    using IconFunction = std::function<QIcon(const explorer::FileEntry&)>;
    using KindFunction = std::function<QString(const explorer::FileEntry&)>;
    using DimmedFunction = std::function<bool(const QString& id)>;

    explicit ListTableModel(QObject* parent = nullptr);
    ~ListTableModel() override;

    void setColumns(const QList<explorer::ListColumn>& columns);
    const QList<explorer::ListColumn>& columns() const { return m_columns; }
    std::optional<explorer::ListColumn> column(int section) const;
    int section(explorer::ListColumn column) const;

    /// Replaces every row. Thumbnail requests of items no longer listed are cancelled. The map is shared with
    /// the listing that made it: a big folder's map is not copied on the window's thread.
    void setListing(QList<explorer::FileEntry> entries, std::shared_ptr<const ListingRowMap> rows);
    void setListing(QList<explorer::FileEntry> entries, ListingRowMap rows);
    void setPresentation(Presentation presentation);
    const Presentation& presentation() const { return m_presentation; }
    void setIconFunction(IconFunction icon) { m_icon = std::move(icon); }
    void setKindFunction(KindFunction kind) { m_kind = std::move(kind); }
    void setDimmedFunction(DimmedFunction dimmed) { m_dimmed = std::move(dimmed); }
    void setThumbnailStore(explorer::ThumbnailStore* store) { m_thumbnails = store; }
    void setLocale(const QLocale& locale);
    /// Rows whose look depends on marks or language changed: every cell is asked again.
    void refreshAll();

    const QList<explorer::FileEntry>& entries() const { return m_entries; }
    const ListingRowMap& rowMap() const { return *m_rows; }

    /// The shown name: without the extension when extensions are hidden, and in search results with its path
    /// inside an archive.
    QString displayName(const explorer::FileEntry& entry) const;
    QString text(const explorer::FileEntry& entry, explorer::ListColumn column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// The thumbnail requests waiting now.
    int pendingThumbnails() const { return int(m_pending.size()); }

private:
    const explorer::FileEntry* entryAt(int row) const;
    QVariant thumbnail(qsizetype entryIndex) const;
    QString tooltip(const explorer::FileEntry& entry) const;
    void cancelThumbnails(bool keepListed);
    void thumbnailArrived(qsizetype entry, const QString& id, QImage image);

    /// A thumbnail on its way and the entry that asked for it, which the next listing moves or drops.
    struct PendingThumbnail {
        QFutureWatcher<QImage>* watcher = nullptr;
        qsizetype entry = -1;
    };

    QList<explorer::ListColumn> m_columns;
    QList<explorer::FileEntry> m_entries;
    std::shared_ptr<const ListingRowMap> m_rows = std::make_shared<const ListingRowMap>();
    Presentation m_presentation;
    IconFunction m_icon;
    KindFunction m_kind;
    DimmedFunction m_dimmed;
    QLocale m_locale;
    QPointer<explorer::ThumbnailStore> m_thumbnails;
    mutable QHash<QString, QString> m_tooltips;
    mutable QHash<QString, QImage> m_images;
    mutable QHash<QString, PendingThumbnail> m_pending;
};

}  // namespace qv::explorerapp
