#include "ExplorerApp/DrivesViewController.h"

#include <algorithm>
#include <utility>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include "ExplorerApp/DrivesLayout.h"
#include "ExplorerApp/ExplorerContextMenu.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

DrivesSurfaceView::DrivesSurfaceView(DrivesViewController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("drivesSurface"));
    setAccessibleName(L::string(QStringLiteral("explorer.drives.header")));
    setFocusPolicy(Qt::StrongFocus);
}

void DrivesSurfaceView::layoutTiles()
{
    if (!m_controller)
        return;
    const QList<DriveTileView*>& tiles = m_controller->tiles();
    const QScrollArea* scroll = m_controller->view();
    const int visibleHeight = scroll ? scroll->viewport()->height() : 0;
    const DrivesLayout layout = DrivesLayout::compute(width(), int(tiles.size()), visibleHeight);
    m_columns = layout.columns;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !qobject_cast<DriveTileView*>(widget))
            widget->setGeometry(layout.header);
    }
    for (qsizetype i = 0; i < tiles.size(); ++i)
        tiles[i]->setGeometry(layout.tiles[i]);
    if (height() != layout.contentHeight)
        resize(width(), layout.contentHeight);
}

DriveTileView* DrivesSurfaceView::tileAt(const QPoint& point) const
{
    if (!m_controller)
        return nullptr;
    for (DriveTileView* tile : m_controller->tiles()) {
        if (tile->geometry().contains(point))
            return tile;
    }
    return nullptr;
}

void DrivesSurfaceView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (!m_controller)
        return;
    const DriveTileView* tile = tileAt(event->position().toPoint());
    m_controller->select(tile ? std::optional(tile->item().id) : std::nullopt);
}

void DrivesSurfaceView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press was the page's: so is its release.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}

void DrivesSurfaceView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (!m_controller)
        return;
    const DriveTileView* tile = tileAt(event->position().toPoint());
    m_controller->select(tile ? std::optional(tile->item().id) : std::nullopt);
    if (tile)
        m_controller->openSelection();
}

void DrivesSurfaceView::contextMenuEvent(QContextMenuEvent* event)
{
    const DriveTileView* tile = tileAt(event->pos());
    if (!m_controller || !tile)
        return;
    const QString id = tile->item().id;
    m_controller->select(id);
    QMenu* menu = m_controller->menu(id);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DrivesSurfaceView::keyPressEvent(QKeyEvent* event)
{
    if (!m_controller) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        m_controller->moveSelection(-1);
        break;
    case Qt::Key_Right:
        m_controller->moveSelection(1);
        break;
    case Qt::Key_Up:
        m_controller->moveSelection(-m_columns);
        break;
    case Qt::Key_Down:
        m_controller->moveSelection(m_columns);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_controller->openSelection();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DrivesSurfaceView::resizeEvent(QResizeEvent*)
{
    layoutTiles();
}

DrivesViewController::DrivesViewController(QObject* parent) : QObject(parent)
{
    m_scrollView = new QScrollArea;
    m_scrollView->setObjectName(QStringLiteral("drivesPage"));
    m_scrollView->setAccessibleName(L::string(QStringLiteral("explorer.drives.header")));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setBackgroundRole(QPalette::Base);
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollView->setWidgetResizable(false);
    m_surface = new DrivesSurfaceView(this);
    m_header = new QLabel(m_surface);
    m_header->setObjectName(QStringLiteral("drivesHeader"));
    QFont font = m_header->font();
    font.setWeight(QFont::DemiBold);
    m_header->setFont(font);
    QPalette palette = m_header->palette();
    QColor secondary = palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.55f);
    palette.setColor(QPalette::WindowText, secondary);
    m_header->setPalette(palette);
    m_header->setText(L::string(QStringLiteral("explorer.drives.header")));
    m_header->setAccessibleName(m_header->text());
    m_scrollView->setWidget(m_surface);
    m_viewport = m_scrollView->viewport();
    m_viewport->installEventFilter(this);
    m_surface->resize(m_scrollView->viewport()->width(), 0);
    refreshTiles();
}

DrivesViewController::~DrivesViewController()
{
    // The page's widget goes with its controller unless a window has taken and already destroyed it.
    delete m_scrollView.data();
}

bool DrivesViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's own events reach here while the scroll area is being destroyed, when it is only a QWidget
    // any more: it is compared as the widget kept at setup, never through the scroll area.
    if (event->type() == QEvent::Resize && m_viewport && watched == m_viewport.data()) {
        const int width = m_viewport->width();
        if (m_surface->width() != width)
            m_surface->resize(width, m_surface->height());
        else
            m_surface->layoutTiles();
    }
    return QObject::eventFilter(watched, event);
}

void DrivesViewController::show(const QList<explorer::DriveItem>& items, const QLocale& locale)
{
    m_items = items;
    m_locale = locale;
    QSet<QString> ids;
    for (const explorer::DriveItem& item : m_items)
        ids.insert(item.id);
    for (auto it = m_readings.begin(); it != m_readings.end();) {
        if (ids.contains(it.key()))
            ++it;
        else
            it = m_readings.erase(it);
    }
    if (m_selectedID && !ids.contains(*m_selectedID))
        m_selectedID.reset();
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (const explorer::DriveItem& item : m_items) {
        auto* tile = new DriveTileView(item, m_surface);
        tile->setVisible(true);
        m_tiles.append(tile);
    }
    refreshTiles();
    m_surface->layoutTiles();
}

void DrivesViewController::update(const QString& id, std::optional<explorer::DriveCapacity> capacity)
{
    const bool shown =
        std::any_of(m_items.begin(), m_items.end(), [&](const explorer::DriveItem& item) { return item.id == id; });
    if (!shown)
        return;
    const DriveReading reading = capacity ? DriveReading::known(*capacity) : DriveReading::unavailable();
    if (const auto it = m_readings.constFind(id); it != m_readings.constEnd() && *it == reading)
        return;
    m_readings.insert(id, reading);
    refreshTiles();
}

void DrivesViewController::refreshTiles()
{
    for (qsizetype i = 0; i < m_items.size() && i < m_tiles.size(); ++i) {
        const explorer::DriveItem& item = m_items[i];
        std::optional<DriveReading> reading;
        if (const auto* phone = std::get_if<explorer::DriveItem::Phone>(&item.kind)) {
            if (phone->capacity)
                reading = DriveReading::known(*phone->capacity);
        } else {
            reading = m_readings.value(item.id, DriveReading::reading());
        }
        m_tiles[i]->showReading(reading, m_locale, m_selectedID && item.id == *m_selectedID);
    }
}

void DrivesViewController::select(const std::optional<QString>& id)
{
    m_selectedID = id;
    refreshTiles();
    if (!id)
        return;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == *id && i < m_tiles.size() && m_scrollView) {
            const QRect frame = m_tiles[i]->geometry();
            m_scrollView->ensureVisible(frame.center().x(), frame.center().y(), frame.width() / 2, frame.height() / 2);
            break;
        }
    }
}

void DrivesViewController::openSelection()
{
    if (m_selectedID)
        Q_EMIT openRequested(*m_selectedID);
}

void DrivesViewController::moveSelection(int delta)
{
    if (m_items.isEmpty())
        return;
    qsizetype target = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_selectedID && m_items[i].id == *m_selectedID) {
            target = std::clamp<qsizetype>(i + delta, 0, m_items.size() - 1);
            break;
        }
    }
    select(m_items[target].id);
}

namespace {

QAction* addDriveMenuItem(QMenu* menu, const QPointer<DrivesViewController>& page, const QString& id, const char* key,
                          const char* name, void (DrivesViewController::*signal)(const QString&))
{
    auto* action = new QAction(L::string(QString::fromLatin1(key)), menu);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, menu, [page, id, signal] {
        if (page)
            Q_EMIT(page.data()->*signal)(id);
    });
    return action;
}

}  // namespace

QMenu* DrivesViewController::menu(const QString& id)
{
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("drivesMenu"));
    menu->setAccessibleName(L::string(QStringLiteral("explorer.drives.header")));
    const QPointer<DrivesViewController> self(this);
    menu->addAction(
        addDriveMenuItem(menu, self, id, "explorer.menu.open", "drivesMenuOpen", &DrivesViewController::openRequested));
    const std::optional<bool> ejectable = m_canEject ? m_canEject(id) : std::optional(false);
    if (ejectable.value_or(false))
        menu->addAction(addDriveMenuItem(menu, self, id, "explorer.menu.eject", "drivesMenuEject",
                                         &DrivesViewController::ejectRequested));
    menu->addAction(addDriveMenuItem(menu, self, id, "explorer.menu.properties", "drivesMenuProperties",
                                     &DrivesViewController::propertiesRequested));
    // Still being found out: the answer may come while the menu is open.
    if (!ejectable) {
        m_undecidedMenu = menu;
        m_undecidedID = id;
    }
    return menu;
}

void DrivesViewController::ejectabilityChanged()
{
    if (!m_undecidedMenu || !m_canEject)
        return;
    const std::optional<bool> ejectable = m_canEject(m_undecidedID);
    if (!ejectable)
        return;
    QMenu* menu = std::exchange(m_undecidedMenu, nullptr);
    if (!*ejectable)
        return;
    QAction* properties = menu->findChild<QAction*>(QStringLiteral("drivesMenuProperties"));
    QAction* eject = addDriveMenuItem(menu, QPointer(this), m_undecidedID, "explorer.menu.eject", "drivesMenuEject",
                                      &DrivesViewController::ejectRequested);
    menu->insertAction(properties, eject);
    ExplorerContextMenu::announceAdded(*menu, eject);
}

}  // namespace qv::explorerapp

#include "moc_DrivesViewController.cpp"
