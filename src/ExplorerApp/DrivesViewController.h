#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include "ExplorerApp/DriveTileView.h"
#include "ExplorerCore/DriveListing.h"

class QLabel;
class QMenu;

namespace qv::explorerapp {

class DrivesViewController;

/// The scroll area's content: lays the header and tiles out in code and takes the page's mouse and keys.
class DrivesSurfaceView final : public QWidget {
    Q_OBJECT

public:
    explicit DrivesSurfaceView(DrivesViewController* controller, QWidget* parent = nullptr);

    /// The tile columns of the last layout pass (1 at first): what Up and Down move by.
    int columns() const { return m_columns; }
    /// Places the header and tiles for the current width and sets the height they need.
    void layoutTiles();
    /// The tile under a point of the surface.
    DriveTileView* tileAt(const QPoint& point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<DrivesViewController> m_controller;
    int m_columns = 1;
};

/// The page an explorer window shows at This computer: a scrolling grid of one tile per drive (volumes, then phone
/// storages) with a capacity bar, chosen by mouse and arrow keys, opened by a double click or Return, with Open,
/// Eject and Properties in a context menu. The page decides nothing about drives: the owner hands it the items and
/// the capacity readings as they come, answers whether a drive can be ejected, and acts on its signals.
class DrivesViewController final : public QObject {
    Q_OBJECT

public:
    explicit DrivesViewController(QObject* parent = nullptr);
    ~DrivesViewController() override;

    /// The page's widget, to be placed in the window.
    QScrollArea* view() const { return m_scrollView; }
    DrivesSurfaceView* surface() const { return m_surface; }
    QLabel* header() const { return m_header; }
    const QList<DriveTileView*>& tiles() const { return m_tiles; }

    /// Replaces the drives and the locale of the capacity lines. Readings and the selection stay for the drives
    /// still listed; every tile is built anew.
    void show(const QList<explorer::DriveItem>& items, const QLocale& locale);
    /// The measurement of one volume; none: it failed or timed out. An answer for a drive not shown, or one equal to
    /// the stored reading, changes nothing.
    void update(const QString& id, std::optional<explorer::DriveCapacity> capacity);

    const QList<explorer::DriveItem>& items() const { return m_items; }
    const QHash<QString, DriveReading>& readings() const { return m_readings; }
    const QLocale& locale() const { return m_locale; }
    const std::optional<QString>& selectedID() const { return m_selectedID; }

    /// Whether the menu offers Eject for a drive: none while the owner is still finding out, and then the owner calls
    /// `ejectabilityChanged`; unset hides Eject.
    void setCanEject(std::function<std::optional<bool>(const QString& id)> canEject)
    {
        m_canEject = std::move(canEject);
    }
    /// The owner learnt more about which drives can be ejected: a menu still open that did not know yet offers Eject
    /// now when its drive can be ejected.
    void ejectabilityChanged();

    void select(const std::optional<QString>& id);
    void openSelection();
    /// Moves the selection by a signed number of tiles, kept within the first and last; with none selected, the
    /// first tile.
    void moveSelection(int delta);
    /// The context menu of a drive: Open, Eject (when it can be ejected), Properties. The caller owns it.
    QMenu* menu(const QString& id);

Q_SIGNALS:
    void openRequested(const QString& id);
    void ejectRequested(const QString& id);
    void propertiesRequested(const QString& id);

protected:
    /// The surface follows the visible width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTiles();

    QList<explorer::DriveItem> m_items;
    QHash<QString, DriveReading> m_readings;
    QLocale m_locale;
    std::optional<QString> m_selectedID;
    QPointer<QScrollArea> m_scrollView;
    QPointer<QWidget> m_viewport;
    DrivesSurfaceView* m_surface = nullptr;
    QLabel* m_header = nullptr;
    QList<DriveTileView*> m_tiles;
    std::function<std::optional<bool>(const QString&)> m_canEject;
    // The open menu whose drive was not known to be ejectable or not, and that drive.
    QPointer<QMenu> m_undecidedMenu;
    QString m_undecidedID;
};

}  // namespace qv::explorerapp
