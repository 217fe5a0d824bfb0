#include "ExplorerApp/ListViewController.h"

#include "ExplorerApp/CommonKindTexts.h"
#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/RenameField.h"

#include <cmath>

#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "ExplorerApp/ListTableViews.h"
#include "ExplorerCore/KindText.h"
#include "ExplorerImageIO/QuickLookThumbnails.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::ListColumn;
using explorer::SortField;

namespace {

/// Columns are never narrower than this when they are installed, whatever the table's width.
constexpr double kListInstallMinimumWidth = 720;
constexpr int kListThumbnailLimit = 500;
constexpr qint64 kListThumbnailBytes = 64 << 20;
constexpr int kListThumbnailGenerations = 8;

// A rare kind longer than this is cut rather than widening the column for everything else.
constexpr double kListKindWidthLimit = 260;

std::optional<SortField> listSortFieldOf(ListColumn column)
{
    return qv::enumFromRaw<SortField>(qv::rawValue(column));
}

}  // namespace

CutCancelledNotifier& CutCancelledNotifier::instance()
{
    static CutCancelledNotifier notifier;
    return notifier;
}

ListViewController::ListViewController(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("explorer.list"));

    if (!m_services.thumbnails) {
        m_ownThumbnails = std::make_unique<explorer::ThumbnailStore>(std::make_shared<explorer::QuickLookThumbnails>(),
                                                                     kListThumbnailLimit, kListThumbnailBytes,
                                                                     kListThumbnailGenerations);
        m_services.thumbnails = m_ownThumbnails.get();
    }
    if (!m_services.icon) {
        // The generic folder and file icons, the ones every other view of the explorer shows for them.
        m_services.icon = [](const explorer::FileEntry& entry) {
            return entry.isDirectory && !entry.isPackage ? ExplorerIcons::shared().folder()
                                                         : ExplorerIcons::shared().genericFile();
        };
    }
    m_model = new ListTableModel(this);
    m_model->setThumbnailStore(m_services.thumbnails);
    m_model->setIconFunction(m_services.icon);
    m_model->setKindFunction(m_services.kind);
    m_model->setDimmedFunction([this](const QString& id) { return m_clipboard.isDimmed(id); });

    m_table = new ListTableView(this);
    m_table->setHandler(this);
    m_table->setObjectName(QStringLiteral("explorer.list.table"));
    m_header = new ListHeaderView(m_table);
    m_table->setHeader(m_header);
    m_table->setModel(m_model);
    m_delegate = new ListCellDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setRootIsDecorated(false);
    m_table->setItemsExpandable(false);
    m_table->setUniformRowHeights(true);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(false);
    // The controller sorts; the header only reports clicks (turning sorting off made it unclickable).
    m_header->setSectionsClickable(true);
    m_table->setMouseTracking(true);
    m_table->setAllColumnsShowFocus(true);
    m_table->viewport()->installEventFilter(this);
    m_clickToRename = new QTimer(this);
    m_clickToRename->setObjectName(QStringLiteral("explorer.list.clickToRename"));
    m_clickToRename->setSingleShot(true);
    connect(m_clickToRename, &QTimer::timeout, this, &ListViewController::clickToRenameElapsed);
    m_header->setStretchLastSection(false);
    m_header->setMinimumSectionSize(int(explorer::ColumnLayout::minimumWidth));

    // One drag session for the table and the grid: a drag may leave one and end on the other.
    m_dragSession = new DragSessionCache(m_services.fs, this);
    m_grid = new ListGridView(this);
    m_grid->hide();
    m_grid->viewport()->installEventFilter(this);
    wireGrid();

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("explorer.list.message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->hide();
    // The access notice keeps its text; there is no settings page to open on Linux, so its button stays hidden.
    m_settingsButton = new QPushButton(this);
    m_settingsButton->setObjectName(QStringLiteral("explorer.list.openFullDiskAccess"));
    m_settingsButton->hide();

    auto* messageBox = new QWidget(this);
    messageBox->setObjectName(QStringLiteral("explorer.list.messageBox"));
    messageBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QVBoxLayout(messageBox);
    stack->setSpacing(12);
    stack->addWidget(m_message, 0, Qt::AlignHCenter);
    stack->addWidget(m_settingsButton, 0, Qt::AlignHCenter);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 0, 0);
    layout->addWidget(m_grid, 0, 0);
    layout->addWidget(messageBox, 0, 0, Qt::AlignCenter);

    nameForAssistiveTools();
    installColumns(explorer::ColumnLayout::defaultLayout());
    updateSortIndicator();
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_syncingTable)
            adoptTableSelection();
    });
    connect(m_header, &ListHeaderView::checkboxClicked, this, &ListViewController::headerCheckboxClicked);
    connect(m_header, &QHeaderView::sectionClicked, this, &ListViewController::headerSectionClicked);
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        if (!m_isInstallingColumns)
            Q_EMIT columnLayoutChanged(columnLayout());
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section) {
        if (m_isInstallingColumns)
            return;
        // A column narrowed by hand would leave a bare strip of header past the last one: the fill column takes
        // that width, and gives width back to a column widened. The fill column itself may be widened, never
        // narrowed short of the edge.
        fillFreeWidth(section == fillSection());
        Q_EMIT columnLayoutChanged(columnLayout());
    });
    m_model->setLocale(listLocale());
    pushPresentation();
    applyViewMode();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Coming back to the application after changing the trash's permissions retries the listing.
        if (state == Qt::ApplicationActive && m_showingTrashNotice)
            reload();
    });
    connect(&CutCancelledNotifier::instance(), &CutCancelledNotifier::cutCancelled, this,
            &ListViewController::cutCancelledElsewhere);
    initCommands();
}

ListViewController::~ListViewController()
{
    m_loadStop.request_stop();
    m_table->setHandler(nullptr);
    // The field loses the keyboard as the pane goes (its window closing in ~QWidget): that is no commit, and the
    // name is not checked against the entries, which are gone by then.
    if (m_renameField) {
        m_renameField->disconnect(this);
        m_renameField->abandon();
    }
}

int ListViewController::messageWrapWidthFor(int viewWidth)
{
    const int target = qMin(viewWidth - 32, 420);
    return target > 0 ? target : 0;
}

QLocale ListViewController::listLocale()
{
    return L::locale();
}

void ListViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_messageWrapWidth = messageWrapWidthFor(event->size().width());
    m_message->setMaximumWidth(m_messageWrapWidth > 0 ? m_messageWrapWidth : QWIDGETSIZE_MAX);
}

bool ListViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && m_rowsToAnnounce
        && watched == static_cast<QAbstractScrollArea*>(surface())->viewport())
        announceRowsDrawn();
    if (watched == m_table->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const int row = m_table->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
            setHoveredRow(m_rows->entry(row) ? row : -1);
        } else if (event->type() == QEvent::Leave) {
            setHoveredRow(-1);
        } else if (event->type() == QEvent::Resize) {
            // Only the width: a scroll bar coming under a column the user widens is no cue to take width back.
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width())
                fillFreeWidth();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ListViewController::setHoveredRow(int row)
{
    const int old = m_delegate->hoveredRow();
    if (row == old)
        return;
    m_delegate->setHoveredRow(row);
    // The whole row changes: its check box and, while items open on a single click, its highlight.
    for (const int changed : {old, row}) {
        if (changed < 0 || changed >= m_model->rowCount())
            continue;
        const QRect cell = m_table->visualRect(m_model->index(changed, 0));
        m_table->viewport()->update(QRect(0, cell.top(), m_table->viewport()->width(), cell.height()));
    }
    if (m_opensOnSingleClick && row >= 0)
        m_table->viewport()->setCursor(Qt::PointingHandCursor);
    else
        m_table->viewport()->unsetCursor();
}

void ListViewController::pushPresentation()
{
    m_delegate->setHighlightsOnHover(m_opensOnSingleClick);
    ListTableModel::Presentation presentation;
    presentation.showsExtensions = m_showsExtensions;
    presentation.showsTooltips = m_showsTooltips;
    presentation.usesCheckboxes = m_usesCheckboxes;
    presentation.iconStyle = m_iconStyle;
    presentation.isSearching = m_isSearching;
    presentation.searchInnerPaths = m_searchInnerPaths;
    m_model->setPresentation(std::move(presentation));
    pushGridPresentation();
}

// Sorting

void ListViewController::sortAscending(bool ascending)
{
    tableSortDidChange({m_sort.field, ascending});
}

void ListViewController::sortBy(SortField field)
{
    tableSortDidChange({field, m_sort.ascending});
}

void ListViewController::applySort(explorer::ListingSortOrder sort)
{
    m_isApplyingSort = true;
    tableSortDidChange(sort);
    m_isApplyingSort = false;
}

void ListViewController::headerSectionClicked(int section)
{
    const std::optional<ListColumn> column = m_model->column(section);
    if (!column)
        return;
    const std::optional<SortField> field = listSortFieldOf(*column);
    if (!field)
        return;
    // A click on the sorted column turns its direction; on another column it sorts by that one, ascending.
    tableSortDidChange({*field, *field == m_sort.field ? !m_sort.ascending : true});
}

void ListViewController::tableSortDidChange(explorer::ListingSortOrder sort)
{
    const bool changed = sort != m_sort;
    m_sort = sort;
    updateSortIndicator();
    if (changed)
        m_revealsSelectionOnAdopt = true;
    reapply();
    if (changed && !m_isApplyingSort)
        Q_EMIT sortChanged(m_sort);
}

void ListViewController::updateSortIndicator()
{
    const QSignalBlocker blocker(m_header);
    const std::optional<ListColumn> column = qv::enumFromRaw<ListColumn>(qv::rawValue(m_sort.field));
    const int section = column ? m_model->section(*column) : -1;
    // A field without a column (created) keeps its order and shows no indicator.
    m_header->setSortIndicatorShown(section >= 0);
    m_header->setSortIndicator(section, m_sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Filter and presentation

void ListViewController::toggleFilter(FilterFlag flag)
{
    if (flag == FilterFlag::showsHidden)
        m_filter.showsHidden = !m_filter.showsHidden;
    else
        m_filter.showsSystem = !m_filter.showsSystem;
    reapply();
    Q_EMIT filterChanged(m_filter);
}

void ListViewController::applyPresentation(const explorer::ExplorerSettings& settings)
{
    const bool singleClickChanged = settings.opensOnSingleClick != m_opensOnSingleClick;
    m_opensOnSingleClick = settings.opensOnSingleClick;
    const bool modeChanged = settings.defaultViewMode != m_viewMode;
    const bool listingChanged = settings.groupField != m_groupField || settings.filter != m_filter
                                || settings.showsExtensions != m_showsExtensions;
    const bool surfaceChanged = settings.iconStyle != m_iconStyle || settings.showsTooltips != m_showsTooltips
                                || settings.usesCheckboxes != m_usesCheckboxes;
    if (!modeChanged && !listingChanged && !surfaceChanged && !singleClickChanged)
        return;
    const std::optional<qsizetype> anchor = modeChanged ? firstVisibleEntry() : std::nullopt;
    m_viewMode = settings.defaultViewMode;
    m_groupField = settings.groupField;
    m_filter = settings.filter;
    m_showsExtensions = settings.showsExtensions;
    m_iconStyle = settings.iconStyle;
    m_showsTooltips = settings.showsTooltips;
    m_usesCheckboxes = settings.usesCheckboxes;
    pushPresentation();
    if (modeChanged) {
        m_grid->setMode(m_viewMode);
        m_grid->setVisible(m_viewMode != explorer::ViewMode::details);
        m_table->setVisible(m_viewMode == explorer::ViewMode::details);
    }
    if (!listingChanged) {
        refreshSurfaces();
        syncSelection();
    } else {
        reapply();
    }
    // An edited name keeps the keyboard.
    if (modeChanged && !isRenaming())
        focus();
    if (anchor)
        reveal(*anchor);
}

std::optional<qsizetype> ListViewController::firstVisibleEntry() const
{
    if (m_viewMode != explorer::ViewMode::details)
        return m_grid->firstVisibleIndex();
    const QModelIndex top = m_table->indexAt(QPoint(1, 1));
    if (!top.isValid())
        return std::nullopt;
    const int bottom = m_table->viewport()->height();
    for (int row = top.row(); row < m_model->rowCount(); ++row) {
        if (const std::optional<qsizetype> entry = m_rows->entry(row))
            return entry;
        if (m_table->visualRect(m_model->index(row, 0)).top() > bottom)
            break;
    }
    return std::nullopt;
}

void ListViewController::reveal(qsizetype entry)
{
    if (entry < 0 || entry >= m_entries.size())
        return;
    if (m_viewMode != explorer::ViewMode::details) {
        // A grid shown a moment ago takes its size first, so that it scrolls within the area it will have.
        if (QLayout* own = layout())
            own->activate();
        m_grid->reveal(entry);
        return;
    }
    const int row = int(m_rows->row(entry));
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_table->scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
}

// The item the keyboard is on when it is selected, else the first selected in the shown order.
void ListViewController::revealSelection()
{
    if (m_cursor && m_selection.isSelected(*m_cursor)) {
        reveal(*m_cursor);
        return;
    }
    std::optional<qsizetype> first;
    for (const qint64 entry : m_selection.selected()) {
        const qsizetype row = m_rows->row(qsizetype(entry));
        if (row >= 0 && (!first || row < m_rows->row(*first)))
            first = qsizetype(entry);
    }
    if (first)
        reveal(*first);
}

void ListViewController::applyViewMode()
{
    m_grid->setMode(m_viewMode);
    m_grid->setVisible(m_viewMode != explorer::ViewMode::details);
    m_table->setVisible(m_viewMode == explorer::ViewMode::details);
    refreshSurfaces();
    syncSelection();
    focus();
}

QWidget* ListViewController::surface() const
{
    return m_viewMode == explorer::ViewMode::details ? static_cast<QWidget*>(m_table) : m_grid;
}

void ListViewController::focus()
{
    if (isVisible())
        surface()->setFocus(Qt::OtherFocusReason);
}

void ListViewController::focusSurfaceIfNeeded()
{
    if (!isRenaming() && isVisible() && !surface()->hasFocus())
        focus();
}

// Columns

double ListViewController::commonKindWidth() const
{
    const QFontMetricsF metrics(m_table->font());
    QStringList texts;
    if (m_services.kind) {
        for (const explorer::FileEntry& entry : CommonKindTexts::entries())
            texts.append(m_services.kind(entry));
    } else {
        const explorer::KindText::Labels labels;
        const QLocale locale = listLocale();
        texts = CommonKindTexts::ready(locale, labels).value_or(QStringList());
        if (texts.isEmpty())
            texts = CommonKindTexts::make(locale, labels);
    }
    double widest = 0;
    for (const QString& text : std::as_const(texts))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return std::min(std::ceil(widest) + 2 * ListCellDelegate::textInset + 1, kListKindWidthLimit);
}

void ListViewController::installColumns(const explorer::ColumnLayout& layout)
{
    m_isInstallingColumns = true;
    m_model->setColumns(layout.order);
    // The core's default kind width is too narrow for ordinary kinds in the table's font ("Plain text document");
    // a width the user chose is kept.
    explorer::ColumnLayout fitted = layout;
    const auto kind = fitted.widths.find(ListColumn::kind);
    const double defaultKind = explorer::ColumnLayout::defaultWidthFor(ListColumn::kind);
    if (kind == fitted.widths.end() || kind->second == defaultKind)
        fitted.widths[ListColumn::kind] = std::max(defaultKind, commonKindWidth());
    // The layout decides every width; the table's own width only counts from the installing minimum upwards.
    const std::map<ListColumn, double> widths =
        fitted.normalized(qMax(double(m_table->viewport()->width()), kListInstallMinimumWidth));
    for (int section = 0; section < m_model->columnCount(); ++section) {
        const ListColumn column = *m_model->column(section);
        const auto width = widths.find(column);
        m_header->resizeSection(
            section, int(width != widths.end() ? width->second : explorer::ColumnLayout::defaultWidthFor(column)));
    }
    // The table may be wider than the installing minimum, and whole points cut from each width leave a sliver.
    fillFreeWidth();
    updateSortIndicator();
    updateHeaderCheckbox();
    m_isInstallingColumns = false;
}

int ListViewController::fillSection() const
{
    const int name = m_model->section(ListColumn::name);
    if (name >= 0 && !m_header->isSectionHidden(name))
        return name;
    for (int visual = 0; visual < m_header->count(); ++visual)
        if (!m_header->isSectionHidden(m_header->logicalIndex(visual)))
            return m_header->logicalIndex(visual);
    return -1;
}

void ListViewController::fillFreeWidth(bool onlyGrow)
{
    const int fill = fillSection();
    const std::optional<ListColumn> column = fill >= 0 ? m_model->column(fill) : std::nullopt;
    if (!column)
        return;
    double others = 0;
    for (int section = 0; section < m_header->count(); ++section)
        if (section != fill && !m_header->isSectionHidden(section))
            others += m_header->sectionSize(section);
    const double total = qMax(double(m_table->viewport()->width()), kListInstallMinimumWidth);
    const int width = int(qMax(explorer::ColumnLayout::minimumWidthFor(*column), total - others));
    if (width == m_header->sectionSize(fill) || (onlyGrow && width < m_header->sectionSize(fill)))
        return;
    // The window's width is no choice of the user's: nothing to remember.
    const QScopedValueRollback installing(m_isInstallingColumns, true);
    m_header->resizeSection(fill, width);
}

explorer::ColumnLayout ListViewController::columnLayout() const
{
    explorer::ColumnLayout layout;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        const std::optional<ListColumn> column = m_model->column(logical);
        if (!column)
            continue;
        layout.order.append(*column);
        layout.widths[*column] = m_header->sectionSize(logical);
    }
    return layout;
}

// Rows and surfaces

void ListViewController::rebuildRows()
{
    m_rows = std::make_shared<const ListingRowMap>(ListingRowMap::build(m_entries.size(), m_groups, m_groupField));
}

void ListViewController::refreshSurfaces()
{
    // The table keeps the listing in every mode too, so it never shows a stale one. Every row comes in at once and
    // is laid out once: rows added in steps would have Qt lay out every row again at each step.
    m_syncingTable = true;
    m_model->setListing(m_entries, m_rows);
    m_syncingTable = false;
    spanHeaderRows();
    // Now, while the memory set aside for it is free (see LayoutMemory), rather than at the next paint.
    if (m_viewMode == explorer::ViewMode::details)
        m_table->layOutRowsNow();
    m_grid->apply(m_groups, m_groupField != explorer::GroupField::none, m_selection.selected());
}

void ListViewController::spanHeaderRows()
{
    for (const auto& [row, title] : m_rows->headerTitles.asKeyValueRange())
        m_table->setFirstColumnSpanned(int(row), QModelIndex(), true);
}

// Clipboard marks

void ListViewController::setClipboard(explorer::ClipboardState clipboard)
{
    m_clipboard = std::move(clipboard);
    m_model->refreshAll();
    m_grid->refreshVisibleItems();
    Q_EMIT commandStateChanged();
}

void ListViewController::postCutCancelled()
{
    CutCancelledNotifier::instance().post(this);
}

void ListViewController::cutCancelledElsewhere(const QObject* sender)
{
    if (sender == this || m_clipboard.mode() != explorer::ClipboardMode::cut)
        return;
    m_clipboard.clear();
    m_model->refreshAll();
    m_grid->refreshVisibleItems();
    Q_EMIT commandStateChanged();
}

}  // namespace qv::explorerapp

#include "moc_ListViewController.cpp"
