#include "ExplorerApp/ListTableModel.h"

#include <QDateTime>
#include <QFont>
#include <QSet>

#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/ItemTooltip.h"
#include "ExplorerCore/KindText.h"
#include "ExplorerCore/ViewMode.h"
#include "ExplorerImageIO/ThumbnailStore.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::FileEntry;
using explorer::ListColumn;

ListTableModel::ListTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_columns = explorer::ColumnLayout::defaultLayout().order;
}

ListTableModel::~ListTableModel()
{
    cancelThumbnails(false);
}

void ListTableModel::setColumns(const QList<ListColumn>& columns)
{
    if (columns == m_columns)
        return;
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

std::optional<ListColumn> ListTableModel::column(int section) const
{
    if (section < 0 || section >= m_columns.size())
        return std::nullopt;
    return m_columns[section];
}

int ListTableModel::section(ListColumn column) const
{
    return int(m_columns.indexOf(column));
}

void ListTableModel::setListing(QList<FileEntry> entries, ListingRowMap rows)
{
    setListing(std::move(entries), std::make_shared<const ListingRowMap>(std::move(rows)));
}

void ListTableModel::setListing(QList<FileEntry> entries, std::shared_ptr<const ListingRowMap> rows)
{
    Q_ASSERT(rows);
    beginResetModel();
    m_entries = std::move(entries);
    m_rows = std::move(rows);
    m_tooltips.clear();
    cancelThumbnails(true);
    endResetModel();
}

void ListTableModel::setPresentation(Presentation presentation)
{
    const bool styleChanged = presentation.iconStyle != m_presentation.iconStyle;
    m_presentation = std::move(presentation);
    m_tooltips.clear();
    if (styleChanged)
        cancelThumbnails(false);
    refreshAll();
}

void ListTableModel::setLocale(const QLocale& locale)
{
    m_locale = locale;
    m_tooltips.clear();
    refreshAll();
}

void ListTableModel::refreshAll()
{
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

QString ListTableModel::displayName(const FileEntry& entry) const
{
    const QString name = explorer::DisplayName::text(entry, m_presentation.showsExtensions);
    if (!m_presentation.isSearching)
        return name;
    const auto inner = m_presentation.searchInnerPaths.constFind(entry.id);
    if (inner == m_presentation.searchInnerPaths.constEnd())
        return name;
    return L::text("explorer.search.innerPath")
        .arg(name, explorer::DisplayName::sanitized(*inner, explorer::DisplayName::innerPathLimit));
}

QString ListTableModel::text(const FileEntry& entry, ListColumn column) const
{
    switch (column) {
    case ListColumn::name:
        return displayName(entry);
    case ListColumn::modified:
        if (!entry.modified)
            return {};
        {
            const qint64 ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(entry.modified->time_since_epoch()).count();
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
            // The C locale's short date spells the month; the listing's dates are numeric everywhere.
            if (m_locale.language() == QLocale::C)
                return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            return m_locale.toString(when, QLocale::ShortFormat);
        }
    case ListColumn::kind:
        if (m_kind)
            return m_kind(entry);
        return explorer::KindText::text(entry, m_locale, explorer::KindText::Labels());
    case ListColumn::size:
        if (entry.isDirectory && !entry.isPackage)
            return {};
        return entry.size ? explorer::ByteCountText::text(*entry.size, m_locale) : QString();
    }
    return {};
}

int ListTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows->entryForRow.size());
}

int ListTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const FileEntry* ListTableModel::entryAt(int row) const
{
    const std::optional<qsizetype> entry = m_rows->entry(row);
    if (!entry || *entry >= m_entries.size())
        return nullptr;
    return &m_entries[*entry];
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const bool header = row < rowCount() && !m_rows->entryForRow[size_t(row)];
    if (role == IsHeaderRole)
        return header;
    if (header) {
        if (role == Qt::DisplayRole && index.column() == 0)
            return m_rows->headerTitles.value(row);
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    const FileEntry* entry = entryAt(row);
    const std::optional<ListColumn> column = this->column(index.column());
    if (!entry || !column)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // As drawn: a line feed in a name would break its row in two, the top cut off; a byte that is not UTF-8
        // shows as U+FFFD, which the accessibility bus carries, where its escape would reach it as "?".
        return explorer::DisplayName::onOneLine(FileNameCodec::displayed(text(*entry, *column)));
    case Qt::ToolTipRole:
        return tooltip(*entry);
    case Qt::TextAlignmentRole:
        return *column == ListColumn::size ? int(Qt::AlignRight | Qt::AlignVCenter)
                                           : int(Qt::AlignLeading | Qt::AlignVCenter);
    case Qt::DecorationRole:
        if (*column != ListColumn::name)
            return {};
        return m_icon ? m_icon(*entry) : QIcon();
    case EntryIndexRole:
        return qlonglong(*m_rows->entry(row));
    case DimmedRole:
        return m_dimmed ? m_dimmed(entry->id) : false;
    case CheckboxSlotRole:
        return *column == ListColumn::name && m_presentation.usesCheckboxes;
    case ThumbnailRole:
        return *column == ListColumn::name ? thumbnail(*m_rows->entry(row)) : QVariant();
    default:
        return {};
    }
}

QVariant ListTableModel::thumbnail(qsizetype entryIndex) const
{
    const FileEntry& entry = m_entries[entryIndex];
    if (m_presentation.iconStyle != explorer::IconStyle::thumbnail || (entry.isDirectory && !entry.isPackage)
        || entry.isSymbolicLink || entry.isAlias)
        return {};
    const auto found = m_images.constFind(entry.id);
    if (found != m_images.constEnd())
        return found->isNull() ? QVariant() : QVariant(*found);
    if (!m_thumbnails || m_pending.contains(entry.id))
        return {};
    auto* self = const_cast<ListTableModel*>(this);
    auto* watcher = new QFutureWatcher<QImage>(self);
    const QString id = entry.id;
    connect(watcher, &QFutureWatcher<QImage>::finished, self, [self, watcher, id] {
        watcher->deleteLater();
        if (self->m_pending.value(id).watcher != watcher)
            return;
        const qsizetype asked = self->m_pending.value(id).entry;
        self->m_pending.remove(id);
        if (!watcher->isCanceled() && watcher->future().resultCount() > 0)
            self->thumbnailArrived(asked, id, watcher->future().result());
    });
    m_pending.insert(id, PendingThumbnail{watcher, entryIndex});
    watcher->setFuture(m_thumbnails->request(entry, explorer::iconSize(explorer::ViewMode::details)));
    return {};
}

void ListTableModel::thumbnailArrived(qsizetype entry, const QString& id, QImage image)
{
    // The row that asked may show another item by now; only the item itself gets its picture.
    if (entry < 0 || entry >= m_entries.size() || m_entries[entry].id != id)
        return;
    m_images.insert(id, std::move(image));
    const int row = int(m_rows->row(entry));
    const int name = section(ListColumn::name);
    if (name >= 0 && row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row, name), index(row, name), {ThumbnailRole});
}

void ListTableModel::cancelThumbnails(bool keepListed)
{
    // What is kept is found by one walk of the listing against the few thumbnails held, rather than by an index of
    // every listed path built for each listing.
    QSet<QString> listed;
    if (keepListed && (!m_pending.isEmpty() || !m_images.isEmpty())) {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const QString& id = m_entries[i].id;
            const auto pending = m_pending.find(id);
            if (pending != m_pending.end()) {
                // An item listed twice (under two tags) keeps the first row asking for it.
                if (!listed.contains(id))
                    pending->entry = i;
                listed.insert(id);
            } else if (m_images.contains(id)) {
                listed.insert(id);
            }
        }
    }
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        QFutureWatcher<QImage>* watcher = it->watcher;
        watcher->disconnect(this);
        watcher->future().cancel();
        watcher->deleteLater();
        it = m_pending.erase(it);
    }
    for (auto it = m_images.begin(); it != m_images.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_images.erase(it);
}

QString ListTableModel::tooltip(const FileEntry& entry) const
{
    if (!m_presentation.showsTooltips)
        return {};
    auto found = m_tooltips.constFind(entry.id);
    if (found == m_tooltips.constEnd())
        found = m_tooltips.insert(entry.id, explorer::ItemTooltip::text(entry, m_locale));
    return *found;
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const std::optional<ListColumn> column = this->column(section);
    return column ? L::string(explorer::titleKey(*column)) : QVariant();
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= rowCount() || index.column() >= columnCount())
        return Qt::NoItemFlags;
    if (!m_rows->entryForRow[size_t(index.row())])
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace qv::explorerapp

#include "moc_ListTableModel.cpp"
