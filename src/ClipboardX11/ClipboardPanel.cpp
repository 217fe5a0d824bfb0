#include "ClipboardX11/ClipboardPanel.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "Clipboard/PanelFilter.h"
#include "ClipboardX11/ClipboardDragData.h"
#include "ClipboardX11/ClipboardListModel.h"
#include "ClipboardX11/ClipboardListView.h"
#include "ClipboardX11/ClipboardRowDelegate.h"
#include "ClipboardX11/ClipboardRowMenu.h"
#include "Platform/Input/GlobalInputListener.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/PanelTitleBar.h"
#include "QuorvelleUI/SystemPalette.h"
#include "WindowKit/CoordinateSpace.h"

namespace qv::clipboard {

namespace {

constexpr int kCornerRadius = 10;
constexpr int kStatusHeight = 22;

void named(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    widget->setAccessibleName(name);
}

// Other platforms (the offscreen one of tests) neither stack nor shape windows.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QFont panelSmallFont(QFont font)
{
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : 9);
    return font;
}

QList<PanelPlacement::Screen> systemScreens()
{
    QList<QScreen*> all = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && all.removeOne(primary))
        all.prepend(primary);
    const qreal height = primary ? primary->geometry().height() : 0;
    QList<PanelPlacement::Screen> out;
    for (QScreen* s : std::as_const(all))
        out.append({windowkit::CoordinateSpace::toAppKit(QRectF(s->geometry()), height),
                    windowkit::CoordinateSpace::toAppKit(QRectF(s->availableGeometry()), height)});
    return out;
}

}  // namespace

ClipboardPanel::Environment ClipboardPanel::systemEnvironment()
{
    Environment env;
    env.beep = [] { QApplication::beep(); };
    env.now = [] { return QDateTime::currentDateTime(); };
    env.grabKeyboard = [](QWidget* field) {
        QWindow* window = field->window()->windowHandle();
        if (!window || !window->setKeyboardGrabEnabled(true))
            return false;
        // The widget grab routes the grabbed keys to the field; the window's grab is already held.
        field->grabKeyboard();
        return true;
    };
    env.releaseKeyboard = [](QWidget* field) { field->releaseKeyboard(); };
    env.screens = systemScreens;
    env.observePresses = [](std::function<void(QPointF)> handler) -> std::optional<Subscription> {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return std::nullopt;
        return platform::GlobalInputListener::shared().observePointer(
            [handler = std::move(handler)](const platform::GlobalPointerEvent& e) {
                if (e.kind == platform::GlobalPointerEvent::Kind::press)
                    handler(e.position);
            });
    };
    return env;
}

ClipboardPanel::ClipboardPanel(Environment environment)
    : ui::OverlayPanel(ui::OverlayPanel::floatingLevel), m_env(std::move(environment))
{
    named(this, QStringLiteral("clipboardPanel"));
    setWindowTitle(L::string(QStringLiteral("clipboard.panel.title")));
    m_moveTimer.setSingleShot(true);
    m_moveTimer.setInterval(m_env.moveReportDelay);
    connect(&m_moveTimer, &QTimer::timeout, this, &ClipboardPanel::flushPendingMove);
    buildContent();
    watchScreens();
    applyFilter();
}

ClipboardPanel::~ClipboardPanel()
{
    // A pending report is dropped with the panel.
    m_movePending = false;
    m_moveTimer.stop();
    removeMonitor();
    if (m_dragFolder)
        m_dragFolder->remove();
}

void ClipboardPanel::buildContent()
{
    auto* content = new QWidget;
    named(content, QStringLiteral("clipboardPanel.content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);

    m_titleBar = new ui::PanelTitleBar(L::string(QStringLiteral("clipboard.panel.title")),
                                       L::string(QStringLiteral("clipboard.panel.close")));
    named(m_titleBar, QStringLiteral("clipboardPanel.titleBar"));
    connect(m_titleBar, &ui::PanelTitleBar::closeRequested, this, &ClipboardPanel::onTitleBarClosed);
    m_resetPositionItem = new QAction(L::string(QStringLiteral("clipboard.panel.resetPosition")), m_titleBar);
    m_resetPositionItem->setObjectName(QStringLiteral("clipboardPanel.resetPosition"));
    connect(m_resetPositionItem, &QAction::triggered, this, &ClipboardPanel::onResetPositionClicked);
    m_titleBar->addAction(m_resetPositionItem);
    m_titleBar->setContextMenuPolicy(Qt::ActionsContextMenu);
    column->addWidget(m_titleBar);
    column->addSpacing(4);

    m_field = new QLineEdit;
    named(m_field, QStringLiteral("clipboardPanel.query"));
    m_field->setPlaceholderText(L::string(QStringLiteral("clipboard.panel.filter")));
    m_field->setClearButtonEnabled(false);
    m_field->setFixedHeight(26);
    connect(m_field, &QLineEdit::textChanged, this, &ClipboardPanel::onQueryEdited);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(10, 0, 10, 0);
    fieldRow->addWidget(m_field);
    column->addLayout(fieldRow);
    column->addSpacing(8);

    m_filterStatus = new QWidget;
    named(m_filterStatus, QStringLiteral("clipboardPanel.filterStatus"));
    auto* status = new QHBoxLayout(m_filterStatus);
    status->setContentsMargins(12, 0, 12, 0);
    status->setSpacing(6);
    m_filterStatusLabel = new QLabel;
    named(m_filterStatusLabel, QStringLiteral("clipboardPanel.filterStatusLabel"));
    m_filterStatusLabel->setFont(panelSmallFont(m_filterStatusLabel->font()));
    QPalette secondary = m_filterStatusLabel->palette();
    secondary.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    m_filterStatusLabel->setPalette(secondary);
    m_showAllButton = new QPushButton(L::string(QStringLiteral("clipboard.panel.showAll")));
    named(m_showAllButton, QStringLiteral("clipboardPanel.showAll"));
    m_showAllButton->setFont(panelSmallFont(m_showAllButton->font()));
    m_showAllButton->setFlat(true);
    m_showAllButton->setFocusPolicy(Qt::NoFocus);
    connect(m_showAllButton, &QPushButton::clicked, this, &ClipboardPanel::onShowAllClicked);
    status->addWidget(m_filterStatusLabel);
    status->addStretch(1);
    status->addWidget(m_showAllButton);
    m_filterStatus->setFixedHeight(0);
    m_filterStatus->hide();
    column->addWidget(m_filterStatus);

    m_model = new ClipboardListModel(m_env.now, this);
    m_list = new ClipboardListView;
    named(m_list, QStringLiteral("clipboardPanel.list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ClipboardRowDelegate(m_list));
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClipboardPanel::onSelectionChanged);
    connect(m_list, &QAbstractItemView::clicked, this, &ClipboardPanel::onRowClicked);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &ClipboardPanel::onRowDoubleClicked);
    connect(m_list, &ClipboardListView::dragRequested, this, &ClipboardPanel::startRowDrag);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &ClipboardPanel::onRowMenuRequested);
    m_list->viewport()->installEventFilter(this);
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(4, 0, 4, 0);
    listRow->addWidget(m_list);

    m_emptyLabel = new QLabel(L::string(QStringLiteral("clipboard.panel.empty")));
    named(m_emptyLabel, QStringLiteral("clipboardPanel.empty"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    QPalette emptyPalette = m_emptyLabel->palette();
    emptyPalette.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    m_emptyLabel->setPalette(emptyPalette);
    listRow->addWidget(m_emptyLabel);
    column->addLayout(listRow, 1);

    // Keys of every part of the panel go through the one map; presses into it take the keyboard back.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_titleBar), static_cast<QWidget*>(m_field),
                       static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_showAllButton)})
        w->installEventFilter(this);
    content->installEventFilter(this);

    setContentView(content);
    refreshResetItem();
}

void ClipboardPanel::watchScreens()
{
    auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &ClipboardPanel::screenLayoutDidChange);
        connect(screen, &QScreen::availableGeometryChanged, this, &ClipboardPanel::screenLayoutDidChange);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        screenLayoutDidChange();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ClipboardPanel::screenLayoutDidChange);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ClipboardPanel::screenLayoutDidChange);
}

// MARK: showing and hiding

void ClipboardPanel::show(QPointF near, std::optional<QPointF> remembered)
{
    ++m_showing;
    resizeToFit();
    const QSizeF size = PanelPlacement::contentSize(m_model->rowCount(), m_kindFilter.has_value());
    const PanelPlacement::Anchor a = PanelPlacement::anchor(near, remembered, size, screens());
    m_anchor = a.topLeft;
    m_anchorArea = a.area;
    m_rememberedTopLeft = remembered;
    m_movedTopLeft.reset();
    refreshResetItem();
    placeAt(m_anchor, size);
    // A hidden widget's move is delivered when it is shown: still the panel's own.
    const bool was = std::exchange(m_isRepositioning, true);
    QWidget::show();
    m_isRepositioning = was;
    if (onX11())
        raise();
    installMonitor();
    m_field->setFocus(Qt::OtherFocusReason);
}

void ClipboardPanel::dismiss()
{
    flushPendingMove();
    removeMonitor();
    m_field->clearFocus();
    ++m_closeCount;
    ui::OverlayPanel::dismiss();
    m_items.clear();
    m_kindFilter.reset();
    {
        const QSignalBlocker blocker(m_field);
        m_field->clear();
    }
    applyFilter();
}

void ClipboardPanel::closeEvent(QCloseEvent* event)
{
    // Closing is hiding: the panel is shown again, and its items go as with every dismissal.
    event->ignore();
    if (isVisible())
        dismiss();
}

void ClipboardPanel::reload(QList<ClipboardItem> items)
{
    m_items = std::move(items);
    applyFilter();
}

QList<PanelPlacement::Screen> ClipboardPanel::screens() const
{
    return m_env.screens ? m_env.screens() : systemScreens();
}

qreal ClipboardPanel::primaryHeight() const
{
    const QList<PanelPlacement::Screen> all = screens();
    // The primary screen's bottom edge is y = 0 of the bottom-up space, so its top edge is its height.
    return all.isEmpty() ? 0 : all.first().frame.y() + all.first().frame.height();
}

void ClipboardPanel::placeAt(QPointF topLeft, QSizeF size)
{
    const QPointF origin = PanelPlacement::origin(topLeft, size, m_anchorArea);
    const QRectF frame = windowkit::CoordinateSpace::toAccessibility(QRectF(origin, size), primaryHeight());
    const QRect placed(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
    m_placedPosition = placed.topLeft();
    const bool was = std::exchange(m_isRepositioning, true);
    setGeometry(placed);
    m_isRepositioning = was;
}

QPointF ClipboardPanel::topLeft() const
{
    return windowkit::CoordinateSpace::toAppKit(QPointF(geometry().topLeft()), primaryHeight());
}

void ClipboardPanel::resizeToFit()
{
    const QSizeF size = PanelPlacement::contentSize(m_model->rowCount(), m_kindFilter.has_value());
    const bool was = std::exchange(m_isRepositioning, true);
    if (isVisible())
        placeAt(m_anchor, size);
    else
        resize(qRound(size.width()), qRound(size.height()));
    m_isRepositioning = was;
}

void ClipboardPanel::resizeEvent(QResizeEvent* event)
{
    ui::OverlayPanel::resizeEvent(event);
    if (QWidget* content = contentView())
        content->setGeometry(rect());
    if (onX11()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

void ClipboardPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    p.fillPath(path, ui::SystemPalette::color(ui::SystemColor::windowBackground));
}

// MARK: filtering and selection

void ClipboardPanel::onQueryEdited()
{
    applyFilter();
}

void ClipboardPanel::applyFilter()
{
    const std::optional<QUuid> noted = [this]() -> std::optional<QUuid> {
        if (const auto item = selectedItem())
            return item->id();
        return std::nullopt;
    }();
    QList<ClipboardItem> result = PanelFilter::apply(m_items, m_field->text());
    if (m_kindFilter)
        result.removeIf([kind = *m_kindFilter](const ClipboardItem& item) { return item.kind() != kind; });
    const bool wasAdjusting = std::exchange(m_isAdjustingSelection, true);
    m_model->setItems(std::move(result));
    m_isAdjustingSelection = wasAdjusting;
    const int count = m_model->rowCount();
    m_emptyLabel->setVisible(count == 0);
    m_list->setVisible(count != 0);
    updateFilterStatus();
    resizeToFit();
    if (count == 0) {
        m_pendingRow.reset();
        return;
    }
    int row = 0;
    if (m_pendingRow) {
        row = std::min(count - 1, *m_pendingRow);
        m_pendingRow.reset();
    } else if (noted) {
        const QList<ClipboardItem>& listed = m_model->items();
        const auto found =
            std::find_if(listed.begin(), listed.end(), [&](const ClipboardItem& item) { return item.id() == *noted; });
        if (found != listed.end())
            row = int(found - listed.begin());
    }
    selectOnly(std::max(0, row));
}

void ClipboardPanel::updateFilterStatus()
{
    const bool show = m_kindFilter.has_value();
    if (show)
        m_filterStatusLabel->setText(L::string(PanelFilter::statusKey(*m_kindFilter)));
    if (m_filterStatus->isVisibleTo(this) == show && m_filterStatus->height() == (show ? kStatusHeight : 0))
        return;
    m_filterStatus->setVisible(show);
    m_filterStatus->setFixedHeight(show ? kStatusHeight : 0);
}

void ClipboardPanel::selectOnly(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    const bool was = std::exchange(m_isAdjustingSelection, true);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_isAdjustingSelection = was;
    m_list->scrollTo(index);
}

std::optional<int> ClipboardPanel::selectedRow() const
{
    const QItemSelectionModel* selection = m_list->selectionModel();
    const QModelIndex current = selection->currentIndex();
    const int count = m_model->rowCount();
    if (current.isValid() && current.row() < count && selection->isSelected(current))
        return current.row();
    int last = -1;
    for (const QModelIndex& index : selection->selectedRows())
        if (index.row() < count)
            last = std::max(last, index.row());
    return last >= 0 ? std::optional<int>(last) : std::nullopt;
}

std::optional<ClipboardItem> ClipboardPanel::selectedItem() const
{
    const auto row = selectedRow();
    if (!row)
        return std::nullopt;
    return m_model->items().at(*row);
}

QList<ClipboardItem> ClipboardPanel::selectedItems() const
{
    QList<int> rows;
    const int count = m_model->rowCount();
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        if (index.row() >= 0 && index.row() < count)
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QList<ClipboardItem> out;
    out.reserve(rows.size());
    for (int row : std::as_const(rows))
        out.append(m_model->items().at(row));
    return out;
}

const QList<ClipboardItem>& ClipboardPanel::listedItems() const
{
    return m_model->items();
}

void ClipboardPanel::onSelectionChanged()
{
    if (m_isAdjustingSelection)
        return;
    const QItemSelectionModel* selection = m_list->selectionModel();
    if (!selection->hasSelection()) {
        // The list never stands without a selected row while it has rows.
        if (m_model->rowCount() > 0) {
            const QModelIndex current = selection->currentIndex();
            selectOnly(current.isValid() ? current.row() : 0);
        }
        return;
    }
    if (m_kindFilter || selection->selectedRows().size() < 2)
        return;
    const QList<ClipboardItem> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const ItemKind kind = selected.first().kind();
    m_kindFilter = kind;
    m_isAdjustingSelection = true;
    QList<QUuid> kept;
    for (const ClipboardItem& item : selected)
        if (item.kind() == kind)
            kept.append(item.id());
    applyFilter();
    QItemSelection rows;
    const QList<ClipboardItem>& listed = m_model->items();
    int lastRow = -1;
    for (int row = 0; row < listed.size(); ++row)
        if (kept.contains(listed.at(row).id())) {
            rows.select(m_model->index(row, 0), m_model->index(row, 0));
            lastRow = row;
        }
    m_list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (lastRow >= 0)
        m_list->selectionModel()->setCurrentIndex(m_model->index(lastRow, 0), QItemSelectionModel::NoUpdate);
    m_isAdjustingSelection = false;
}

void ClipboardPanel::onShowAllClicked()
{
    if (!m_kindFilter)
        return;
    m_kindFilter.reset();
    applyFilter();
}

void ClipboardPanel::moveSelection(int step)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    const auto row = selectedRow();
    selectOnly(std::clamp(row ? *row + step : step, 0, count - 1));
}

// MARK: choosing and clicking

void ClipboardPanel::choose(const std::optional<ClipboardItem>& item, bool asPlainText)
{
    const QList<ClipboardItem> selected = selectedItems();
    if (selected.size() >= 2 && item
        && std::any_of(selected.begin(), selected.end(), [&](const auto& s) { return s.id() == item->id(); })) {
        if (std::any_of(selected.begin(), selected.end(),
                        [](const auto& s) { return s.kind() == ItemKind::oversized; })) {
            m_env.beep();
            return;
        }
        dismiss();
        Q_EMIT chosenMany(selected, asPlainText);
        return;
    }
    if (!item)
        return;
    const ItemKind kind = item->kind();
    if (kind == ItemKind::oversized || (kind == ItemKind::image && asPlainText)) {
        m_env.beep();
        return;
    }
    const ClipboardItem chosenItem = *item;
    dismiss();
    Q_EMIT chosen(chosenItem, asPlainText);
}

void ClipboardPanel::onRowClicked(const QModelIndex& index)
{
    didClick(index.row(), ModifierCombo::fromQt(m_list->lastClickModifiers()));
}

void ClipboardPanel::didClick(int row, ModifierCombo modifiers)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (modifiers.contains(ModifierCombo::shift) || modifiers.contains(ModifierCombo::command))
        return;
    if (m_list->selectionModel()->selectedRows().size() > 1)
        return;
    const ClipboardItem item = m_model->items().at(row);
    if (item.kind() == ItemKind::oversized)
        return;
    Q_EMIT singleClicked(item);
}

void ClipboardPanel::onRowDoubleClicked(const QModelIndex& index)
{
    if (index.row() < 0 || index.row() >= m_model->rowCount())
        return;
    choose(m_model->items().at(index.row()), false);
}

void ClipboardPanel::onTitleBarClosed()
{
    dismiss();
}

// MARK: keyboard

bool ClipboardPanel::handleKeyDown(const QKeyEvent& event)
{
    const std::optional<KeyCode> key = keyCodeFromX11Keycode(event.nativeScanCode());
    if (!key)
        return false;
    const ModifierCombo modifiers = ModifierCombo::fromQt(event.modifiers());
    if (m_hotkey && m_hotkey->key == *key && m_hotkey->modifiers == modifiers) {
        Q_EMIT hotkeyPressed();
        return true;
    }
    const bool none = modifiers.isEmpty();
    if (*key == KeyCode::escape && none) {
        const bool clears = !m_field->text().isEmpty() || m_kindFilter.has_value()
                            || m_list->selectionModel()->selectedRows().size() > 1;
        if (clears) {
            m_kindFilter.reset();
            {
                const QSignalBlocker blocker(m_field);
                m_field->clear();
            }
            applyFilter();
        } else {
            dismiss();
        }
        return true;
    }
    if (*key == KeyCode::enter && modifiers == ModifierCombo::shift) {
        choose(selectedItem(), true);
        return true;
    }
    if (*key == KeyCode::p && modifiers == ModifierCombo::command) {
        if (const auto item = selectedItem())
            Q_EMIT togglePinRequested(item->id());
        return true;
    }
    if (!none)
        return false;
    if (m_field->text().isEmpty()) {
        if (const auto index = PanelFilter::shortcutIndex(*key); index && *index < m_model->rowCount()) {
            choose(m_model->items().at(*index), false);
            return true;
        }
    }
    return false;
}

bool ClipboardPanel::handleFieldCommand(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers != Qt::NoModifier)
            return false;
        choose(selectedItem(), false);
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Backspace:
        if (!m_field->text().isEmpty())
            return false;
        if (const auto row = selectedRow()) {
            m_pendingRow = *row;
            Q_EMIT removeRequested(m_model->items().at(*row).id());
        }
        return true;
    default:
        return false;
    }
}

bool ClipboardPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The grab sends every key to the field; a key it leaves travels up its parents and is not mapped twice.
        if (watched != m_field)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (handleKeyDown(*key))
            return true;
        return handleFieldCommand(*key);
    }
    case QEvent::MouseButtonPress:
        if (isVisible() && !m_holdsKeyboard && m_monitoring)
            takeKeyboard(1);
        return false;
    case QEvent::MouseMove:
        if (watched == m_list->viewport())
            updateRowToolTip(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::Leave:
        if (watched == m_list->viewport())
            updateRowToolTip(QPoint(-1, -1));
        return false;
    default:
        return false;
    }
}

// MARK: the row menu

std::unique_ptr<QMenu> ClipboardPanel::makeRowMenu(int row)
{
    const QList<ClipboardItem>& items = m_model->items();
    if (row < 0 || row >= items.size())
        return nullptr;
    const ClipboardItem& item = items.at(row);
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("clipboardPanel.rowMenu"));
    menu->setAccessibleName(item.rowPreview());
    static const char* const names[] = {"clipboardPanel.rowMenu.copy", "clipboardPanel.rowMenu.togglePin",
                                        "clipboardPanel.rowMenu.pastePlain", "clipboardPanel.rowMenu.revealFiles",
                                        "clipboardPanel.rowMenu.remove"};
    for (const ClipboardRowMenu::Entry& entry : ClipboardRowMenu::entries(item, m_pastesOnChoose, m_targetAppName)) {
        if (!entry.command) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        const int command = int(*entry.command);
        action->setObjectName(QString::fromLatin1(names[command]));
        action->setData(item.id());
        connect(action, &QAction::triggered, this, [self = QPointer(this), command, id = item.id()] {
            if (self)
                self->performRowCommand(command, id);
        });
    }
    return menu;
}

std::unique_ptr<QMimeData> ClipboardPanel::makeDragData()
{
    if (m_dragFolder)
        m_dragFolder->remove();
    m_dragFolder = std::make_shared<DragFolder>();
    return ClipboardDragData::make(selectedItems(), m_dragImageFormat, m_dragFolder);
}

void ClipboardPanel::startRowDrag()
{
    std::unique_ptr<QMimeData> data = makeDragData();
    if (!data)
        return;
    auto* drag = new QDrag(m_list);
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (isVisible())
        takeKeyboard(1);
}

void ClipboardPanel::onRowMenuRequested(const QPoint& viewportPosition)
{
    const QModelIndex index = m_list->indexAt(viewportPosition);
    if (!index.isValid())
        return;
    const std::unique_ptr<QMenu> menu = makeRowMenu(index.row());
    if (!menu)
        return;
    // A widget's keyboard grab outranks an open menu: while the field holds it, the menu's keys would move the
    // list's selection and choose a row. The field gives it up until the menu closes.
    if (m_holdsKeyboard && m_env.releaseKeyboard)
        m_env.releaseKeyboard(m_field);
    m_holdsKeyboard = false;
    menu->exec(m_list->viewport()->mapToGlobal(viewportPosition));
    if (isVisible())
        takeKeyboard(1);
}

void ClipboardPanel::performRowCommand(int command, const QUuid& id)
{
    const QList<ClipboardItem>& items = m_model->items();
    const auto found = std::find_if(items.begin(), items.end(), [&](const ClipboardItem& i) { return i.id() == id; });
    if (found == items.end())
        return;
    const ClipboardItem item = *found;
    switch (ClipboardRowMenu::Command(command)) {
    case ClipboardRowMenu::Command::copy: {
        const QList<ClipboardItem> selected = selectedItems();
        const bool inSelection =
            selected.size() > 1
            && std::any_of(selected.begin(), selected.end(), [&](const auto& s) { return s.id() == id; });
        const QList<ClipboardItem> copied = inSelection ? selected : QList<ClipboardItem>{item};
        dismiss();
        Q_EMIT copyRequested(copied);
        return;
    }
    case ClipboardRowMenu::Command::togglePin:
        Q_EMIT togglePinRequested(id);
        return;
    case ClipboardRowMenu::Command::pastePlain:
        choose(item, true);
        return;
    case ClipboardRowMenu::Command::revealFiles:
        if (const auto* files = std::get_if<payload::Files>(&item.payload())) {
            const QList<QUrl> urls = files->urls;
            dismiss();
            Q_EMIT revealFilesRequested(urls);
        }
        return;
    case ClipboardRowMenu::Command::remove:
        m_pendingRow = selectedRow();
        Q_EMIT removeRequested(id);
        return;
    }
}

void ClipboardPanel::updateRowToolTip(const QPoint& viewportPosition)
{
    const QModelIndex index = m_list->indexAt(viewportPosition);
    const QString text = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (text == m_rowToolTip)
        return;
    m_rowToolTip = text;
    setRerurToolTip(m_list->viewport(), text);
}

// MARK: the keyboard grab and presses elsewhere

void ClipboardPanel::installMonitor()
{
    if (!m_monitoring) {
        m_monitoring = true;
        if (m_env.observePresses)
            m_pressSubscription = m_env.observePresses([self = QPointer(this)](QPointF position) {
                if (self)
                    self->onPressAnywhere(position);
            });
    }
    takeKeyboard(1);
}

void ClipboardPanel::removeMonitor()
{
    m_monitoring = false;
    m_pressSubscription.reset();
    if (m_holdsKeyboard && m_env.releaseKeyboard)
        m_env.releaseKeyboard(m_field);
    m_holdsKeyboard = false;
}

void ClipboardPanel::takeKeyboard(int attempt)
{
    if (m_holdsKeyboard || !m_monitoring || !m_env.grabKeyboard)
        return;
    if (m_env.grabKeyboard(m_field)) {
        m_holdsKeyboard = true;
        Q_EMIT keyboardTaken();
        return;
    }
    if (attempt < std::max(1, m_env.grabAttempts)) {
        QTimer::singleShot(m_env.grabRetryDelay, this, [this, attempt, showing = m_showing] {
            if (showing == m_showing)
                takeKeyboard(attempt + 1);
        });
        return;
    }
    if (!std::exchange(m_loggedGrabFailure, true))
        qCInfo(lcClipboard) << "the history panel shows without keys: another client holds the keyboard";
}

void ClipboardPanel::onPressAnywhere(QPointF globalPosition)
{
    if (!isVisible() || frameGeometry().contains(globalPosition.toPoint()))
        return;
    // The user went back to another window: it gets the keys, the panel stays shown.
    if (m_holdsKeyboard && m_env.releaseKeyboard)
        m_env.releaseKeyboard(m_field);
    m_holdsKeyboard = false;
}

// MARK: position memory

void ClipboardPanel::setRemembersPosition(bool remembers)
{
    m_remembersPosition = remembers;
    refreshResetItem();
}

void ClipboardPanel::refreshResetItem()
{
    m_resetPositionItem->setVisible(m_remembersPosition);
    m_resetPositionItem->setEnabled(m_remembersPosition
                                    && (m_rememberedTopLeft.has_value() || m_movedTopLeft.has_value()));
}

void ClipboardPanel::moveEvent(QMoveEvent* event)
{
    ui::OverlayPanel::moveEvent(event);
    // The display confirms the panel's own placements later, outside `m_isRepositioning`.
    if (m_isRepositioning || pos() == m_placedPosition)
        return;
    m_placedPosition.reset();
    const QPointF corner = topLeft();
    if (corner == m_anchor)
        return;
    m_anchor = corner;
    // The screen the panel now lies on the most; the area stays when it lies on none.
    const QSizeF size = geometry().size();
    const QRectF panel(corner.x(), corner.y() - size.height(), size.width(), size.height());
    qreal best = 0;
    for (const PanelPlacement::Screen& screen : screens()) {
        const QRectF overlap = panel.intersected(screen.frame);
        const qreal weight = overlap.width() * overlap.height();
        if (overlap.width() > 0 && overlap.height() > 0 && weight > best) {
            best = weight;
            m_anchorArea = screen.visibleFrame;
        }
    }
    if (m_screenLayoutChanging)
        return;
    m_movedTopLeft = corner;
    refreshResetItem();
    m_movePending = true;
    m_moveTimer.start();
}

void ClipboardPanel::flushPendingMove()
{
    if (!std::exchange(m_movePending, false))
        return;
    m_moveTimer.stop();
    if (m_movedTopLeft)
        Q_EMIT moved(*m_movedTopLeft);
}

void ClipboardPanel::forgetRememberedPosition()
{
    m_movePending = false;
    m_moveTimer.stop();
    m_movedTopLeft.reset();
    m_rememberedTopLeft.reset();
    refreshResetItem();
}

void ClipboardPanel::onResetPositionClicked()
{
    forgetRememberedPosition();
    Q_EMIT resetPositionRequested();
}

void ClipboardPanel::screenLayoutDidChange()
{
    m_screenLayoutChanging = true;
    QMetaObject::invokeMethod(
        this, [this] { m_screenLayoutChanging = false; }, Qt::QueuedConnection);
}

}  // namespace qv::clipboard
