#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include "Clipboard/ClipboardItem.h"
#include "Clipboard/ClipboardSettings.h"
#include "Clipboard/PanelPlacement.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleUI/OverlayPanel.h"

class QAction;
class QItemSelection;
class QMenu;
class QMimeData;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScreen;

namespace qv::ui {
class PanelTitleBar;
}

namespace qv::clipboard {

class ClipboardListModel;
class ClipboardListView;
class DragFolder;

/// The floating window in which the user finds and picks a history item without leaving the application they
/// are in. An override-redirect panel: nothing activates it, so the user's window keeps the input focus and
/// receives the paste afterwards; while it is shown its query field holds the keyboard through a grab. A press
/// anywhere outside releases the grab and leaves the panel shown; a press into it takes the grab again.
///
/// The panel never touches the history, the clipboard or the settings: every decision leaves through a signal.
/// It owns the query and the kind filter, the one-kind rule of a multi-selection, the keyboard map, its size and
/// its position memory. Positions are in the bottom-up space of `PanelPlacement` (origin at the primary screen's
/// bottom-left corner, y upwards); the window's own geometry is converted only where it is set or read.
///
/// While hidden the panel holds no items, no query and no kind filter. Main thread only.
class ClipboardPanel final : public ui::OverlayPanel {
    Q_OBJECT
public:
    static constexpr auto rowIdentifier = "clipboard.row";

    /// What the panel takes from its surroundings; tests replace each part.
    struct Environment {
        /// The system beep of a refused choice.
        std::function<void()> beep;
        /// Tells capture times against the present.
        std::function<QDateTime()> now;
        /// Stillness after a user move before it is reported.
        std::chrono::milliseconds moveReportDelay{300};
        /// Takes the keyboard for the field; answers whether the display granted it.
        std::function<bool(QWidget* field)> grabKeyboard;
        std::function<void(QWidget* field)> releaseKeyboard;
        /// Refused grabs are retried this many times in all, this far apart, before the panel shows without keys.
        int grabAttempts = 5;
        std::chrono::milliseconds grabRetryDelay{40};
        /// Button presses anywhere on the display, in Qt's global coordinates (top-left origin), with the moment
        /// each was read from the server. Watched only while the panel is shown; none where no such source exists.
        std::function<std::optional<Subscription>(std::function<void(QPointF, SteadyClock::time_point)>)>
            observePresses;
        /// The screens in the bottom-up space, the primary one first.
        std::function<QList<PanelPlacement::Screen>()> screens;
    };
    static Environment systemEnvironment();

    explicit ClipboardPanel(Environment environment = systemEnvironment());
    ~ClipboardPanel() override;

    /// Sizes and places the panel with its top-left corner at `near` (the pointer), or at `remembered` while
    /// some screen still holds the panel there, clamped into that screen's visible frame, and takes the keyboard.
    void show(QPointF near, std::optional<QPointF> remembered);
    /// Hides the panel: a pending move is reported first, then the items, query and kind filter are dropped.
    void dismiss() override;
    /// Replaces the history and lists it again, keeping the selected item (or, after a removal, the same row).
    void reload(QList<ClipboardItem> items);
    /// Drops a pending move report unsent and both remembered corners; the panel does not move.
    void forgetRememberedPosition();
    /// Sends a pending move report now.
    void flushPendingMove();
    /// A screen was added, removed or changed: moves until the event loop's next turn only re-anchor the panel.
    void screenLayoutDidChange();

    /// The keyboard map for one key press; true when the press was consumed. The key is the event's native scan
    /// code (an X keycode); command is Super.
    bool handleKeyDown(const QKeyEvent& event);
    /// A single click on a listed row.
    void didClick(int row, ModifierCombo modifiers);
    /// The context menu of a listed row, made anew each time; none outside the list. Each command finds its item
    /// again when chosen and does nothing once the item has left the list.
    std::unique_ptr<QMenu> makeRowMenu(int row);
    /// What a drag of the selected rows carries, in the folder of this drag (the previous drag's folder goes);
    /// none when they cannot be dragged.
    std::unique_ptr<QMimeData> makeDragData();
    /// The items of the selected rows in row order.
    QList<ClipboardItem> selectedItems() const;
    /// What the list shows now.
    const QList<ClipboardItem>& listedItems() const;
    std::optional<ItemKind> kindFilter() const { return m_kindFilter; }
    /// Whether the query field holds the keyboard.
    bool holdsKeyboard() const { return m_holdsKeyboard; }

    // Set by the module before each showing.
    bool remembersPosition() const { return m_remembersPosition; }
    void setRemembersPosition(bool remembers);
    DragImageFormat dragImageFormat() const { return m_dragImageFormat; }
    void setDragImageFormat(DragImageFormat format) { m_dragImageFormat = format; }
    std::optional<QString> targetAppName() const { return m_targetAppName; }
    void setTargetAppName(std::optional<QString> name) { m_targetAppName = std::move(name); }
    bool pastesOnChoose() const { return m_pastesOnChoose; }
    void setPastesOnChoose(bool pastes) { m_pastesOnChoose = pastes; }
    /// The module's hot key: pressed while the panel holds the keyboard it is reported by `hotkeyPressed`.
    void setHotkey(std::optional<HotkeyBinding> binding) { m_hotkey = binding; }

    std::optional<QPointF> movedTopLeft() const { return m_movedTopLeft; }
    bool isScreenLayoutChanging() const { return m_screenLayoutChanging; }
    /// Replaces the system's screens, bottom-up, the primary first; none goes back to the system's.
    /// How often the window was closed; nothing else reads it.
    int closeCount() const { return m_closeCount; }
    /// The window's top-left corner, bottom-up.
    QPointF topLeft() const;

Q_SIGNALS:
    /// One item was chosen; the panel is already hidden.
    void chosen(const qv::clipboard::ClipboardItem& item, bool asPlainText);
    /// Several selected items of one kind, in row order; the panel is already hidden.
    void chosenMany(const QList<qv::clipboard::ClipboardItem>& items, bool asPlainText);
    /// A plain single click; the panel stays shown.
    void singleClicked(const qv::clipboard::ClipboardItem& item);
    void copyRequested(const QList<qv::clipboard::ClipboardItem>& items);
    void revealFilesRequested(const QList<QUrl>& urls);
    void togglePinRequested(const QUuid& id);
    /// The panel stays shown and selects the same row after the next reload.
    void removeRequested(const QUuid& id);
    /// The user moved the panel; its new top-left corner, bottom-up.
    void moved(QPointF topLeft);
    void resetPositionRequested();
    /// The module's hot key was pressed while the panel held the keyboard.
    void hotkeyPressed();
    /// The panel now holds the keyboard: keys typed from here on reach its query.
    void keyboardTaken();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildContent();
    /// Every text the panel shows, in the language of the moment.
    void retitle();
    void applyFilter();
    void updateEmptyText();
    void updateFilterStatus();
    void resizeToFit();
    void choose(const std::optional<ClipboardItem>& item, bool asPlainText);
    void moveSelection(int step);
    void selectOnly(int row);
    std::optional<int> selectedRow() const;
    std::optional<ClipboardItem> selectedItem() const;
    void onSelectionChanged();
    void onRowClicked(const QModelIndex& index);
    void onRowDoubleClicked(const QModelIndex& index);
    void onQueryEdited();
    void onShowAllClicked();
    void onResetPositionClicked();
    void onTitleBarClosed();
    bool handleFieldCommand(const QKeyEvent& event);
    void refreshResetItem();
    void updateRowToolTip(const QPoint& viewportPosition);
    void onRowMenuRequested(const QPoint& viewportPosition);
    void startRowDrag();
    void performRowCommand(int command, const QUuid& id);

    void installMonitor();
    void removeMonitor();
    void takeKeyboard(int attempt);
    void onPressAnywhere(QPointF globalPosition, SteadyClock::time_point readAt);
    void watchScreens();

    QList<PanelPlacement::Screen> screens() const;
    qreal primaryHeight() const;
    void placeAt(QPointF topLeft, QSizeF size);

    Environment m_env;
    ui::PanelTitleBar* m_titleBar = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_filterStatus = nullptr;
    QLabel* m_filterStatusLabel = nullptr;
    QPushButton* m_showAllButton = nullptr;
    ClipboardListView* m_list = nullptr;
    ClipboardListModel* m_model = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QAction* m_resetPositionItem = nullptr;
    QTimer m_moveTimer;
    bool m_movePending = false;

    QList<ClipboardItem> m_items;
    QPointF m_anchor;
    std::optional<QRectF> m_anchorArea;
    bool m_isRepositioning = false;
    /// Where the panel last put itself, until the user moves it elsewhere.
    std::optional<QPoint> m_placedPosition;
    std::optional<QPointF> m_movedTopLeft;
    std::optional<QPointF> m_rememberedTopLeft;
    bool m_remembersPosition = true;
    DragImageFormat m_dragImageFormat = DragImageFormat::png;
    std::optional<QString> m_targetAppName;
    bool m_pastesOnChoose = true;
    std::optional<HotkeyBinding> m_hotkey;
    bool m_screenLayoutChanging = false;
    std::optional<int> m_pendingRow;
    std::optional<ItemKind> m_kindFilter;
    bool m_isAdjustingSelection = false;
    bool m_isFiltering = false;
    int m_closeCount = 0;

    bool m_monitoring = false;
    bool m_holdsKeyboard = false;
    bool m_loggedGrabFailure = false;
    /// Counts showings, so that a grab retry of an earlier showing does nothing.
    quint64 m_showing = 0;
    std::optional<Subscription> m_pressSubscription;
    QString m_rowToolTip;
    std::shared_ptr<DragFolder> m_dragFolder;
};

}  // namespace qv::clipboard
