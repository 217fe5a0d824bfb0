#include "ClipboardX11/ClipboardPanel.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "ClipboardX11/ClipboardDragData.h"
#include "ClipboardX11/ClipboardListModel.h"
#include "ClipboardX11/ClipboardListView.h"
#include "ClipboardX11/ClipboardRowDelegate.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/PanelTitleBar.h"
#include "QuorvelleUI/SystemPalette.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::clipboard {

namespace {

constexpr int kCornerRadius = 10;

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
    QList<PanelPlacement::Screen> out;
    for (const windowkit::ScreenFrames::Screen& s : windowkit::ScreenFrames::primaryFirst())
        out.append({s.frame, s.usable});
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
    env.observePresses =
        [](std::function<void(QPointF, SteadyClock::time_point)> handler) -> std::optional<Subscription> {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return std::nullopt;
        return platform::GlobalInputListener::shared().observePointer(
            [handler = std::move(handler)](const platform::GlobalPointerEvent& e) {
                if (e.kind == platform::GlobalPointerEvent::Kind::press)
                    handler(e.position, e.receivedAt);
            });
    };
    return env;
}

ClipboardPanel::ClipboardPanel(Environment environment)
    : ui::OverlayPanel(ui::OverlayPanel::floatingLevel), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("clipboardPanel"));
    m_moveTimer.setSingleShot(true);
    m_moveTimer.setInterval(m_env.moveReportDelay);
    connect(&m_moveTimer, &QTimer::timeout, this, &ClipboardPanel::flushPendingMove);
    buildContent();
    retitle();
    watchScreens();
    applyFilter();
}

void ClipboardPanel::retitle()
{
    const QString title = L::string(QStringLiteral("clipboard.panel.title"));
    setWindowTitle(title);
    setAccessibleName(title);
    m_titleBar->setTitle(title);
    m_field->setAccessibleName(L::string(QStringLiteral("clipboard.panel.filter")));
    m_list->setAccessibleName(L::string(QStringLiteral("clipboard.panel.list")));
    m_titleBar->setCloseTitle(L::string(QStringLiteral("clipboard.panel.close")));
    m_resetPositionItem->setText(L::string(QStringLiteral("clipboard.panel.resetPosition")));
    m_showAllButton->setText(L::string(QStringLiteral("clipboard.panel.showAll")));
    updateEmptyText();
    updateFilterStatus();
    // Rows are written as they are drawn or read: each is written again.
    m_model->retell();
}

void ClipboardPanel::changeEvent(QEvent* event)
{
    // Qt tells every widget of a language change (the suite's texts and Qt's own follow it together).
    if (event->type() == QEvent::LanguageChange)
        retitle();
    ui::OverlayPanel::changeEvent(event);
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
    content->setObjectName(QStringLiteral("clipboardPanel.content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);

    m_titleBar = new ui::PanelTitleBar(QString(), QString());
    m_titleBar->setObjectName(QStringLiteral("clipboardPanel.titleBar"));
    connect(m_titleBar, &ui::PanelTitleBar::closeRequested, this, &ClipboardPanel::onTitleBarClosed);
    connect(m_titleBar, &ui::PanelTitleBar::dragEnded, this, &ClipboardPanel::flushPendingMove);
    m_resetPositionItem = new QAction(m_titleBar);
    m_resetPositionItem->setObjectName(QStringLiteral("clipboardPanel.resetPosition"));
    connect(m_resetPositionItem, &QAction::triggered, this, &ClipboardPanel::onResetPositionClicked);
    m_titleBar->addAction(m_resetPositionItem);
    m_titleBar->setContextMenuPolicy(Qt::ActionsContextMenu);
    column->addWidget(m_titleBar);
    column->addSpacing(4);

    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("clipboardPanel.query"));
    m_field->setClearButtonEnabled(false);
    m_field->setFixedHeight(26);
    connect(m_field, &QLineEdit::textChanged, this, &ClipboardPanel::onQueryEdited);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(10, 0, 10, 0);
    fieldRow->addWidget(m_field);
    column->addLayout(fieldRow);
    column->addSpacing(8);

    m_filterStatus = new QWidget;
    m_filterStatus->setObjectName(QStringLiteral("clipboardPanel.filterStatus"));
    auto* status = new QHBoxLayout(m_filterStatus);
    status->setContentsMargins(12, 0, 12, 0);
    status->setSpacing(6);
    m_filterStatusLabel = new QLabel;
    m_filterStatusLabel->setObjectName(QStringLiteral("clipboardPanel.filterStatusLabel"));
    m_filterStatusLabel->setFont(panelSmallFont(m_filterStatusLabel->font()));
    QPalette secondary = m_filterStatusLabel->palette();
    secondary.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    m_filterStatusLabel->setPalette(secondary);
    m_showAllButton = new QPushButton;
    m_showAllButton->setObjectName(QStringLiteral("clipboardPanel.showAll"));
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
    m_list->setObjectName(QStringLiteral("clipboardPanel.list"));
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

    m_emptyLabel = new QLabel;
    m_emptyLabel->setObjectName(QStringLiteral("clipboardPanel.empty"));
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
    // A drag by the title bar is one move, however long the hand pauses: it is reported at the release.
    if (m_titleBar && m_titleBar->isDragging())
        m_moveTimer.stop();
    else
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

#include "moc_ClipboardPanel.cpp"
