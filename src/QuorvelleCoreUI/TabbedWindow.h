#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv {
class KeyValueStore;
}

namespace qv {

class TabbedWindowDelegate;

/// One tab of a native-style tab group: what the user sees as a window's tab is one of these pages, and
/// every page belongs to exactly one group, the top-level window that shows it. A page alone in its group
/// is what other desktops call a window; moving it into another group makes it a tab there.
class TabbedWindow final : public QWidget {
    Q_OBJECT
public:
    enum class TabbingMode { automatic, preferred, disallowed };
    enum class Ordering { above, below };

    /// Makes its own group, not shown until the window is ordered front.
    explicit TabbedWindow(const QString& tabbingIdentifier);
    ~TabbedWindow() override;

    QString tabbingIdentifier() const { return m_tabbingIdentifier; }
    TabbingMode tabbingMode() const { return m_tabbingMode; }
    void setTabbingMode(TabbingMode mode) { m_tabbingMode = mode; }

    TabbedWindowDelegate* delegate() const { return m_delegate; }
    void setDelegate(TabbedWindowDelegate* delegate) { m_delegate = delegate; }

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    /// The file shown, for the group's title bar; none when untitled.
    std::optional<QString> representedFile() const { return m_representedFile; }
    void setRepresentedFile(const std::optional<QString>& path);
    bool isDocumentEdited() const { return m_edited; }
    void setDocumentEdited(bool edited);

    /// The view laid into this page's tab, beside its title; the tab takes ownership.
    QWidget* accessoryView() const { return m_accessory; }
    void setAccessoryView(QWidget* view);

    WindowTabGroup* tabGroup() const;
    /// The windows of the group in tab order (this one included).
    QList<TabbedWindow*> tabbedWindows() const;
    /// Moves `window` out of its group into this one, next to this window.
    void addTabbedWindow(TabbedWindow* window, Ordering ordering);
    /// Takes this window out of its group into a group of its own, shown where the old one was.
    void moveTabToNewWindow();

    /// The frame of the top-level window holding this page.
    QRect frame() const;
    void setFrame(const QRect& frame);
    void center();
    /// Places the group down and to the right of `from` (the top-left of another window), or of the
    /// top-left of this window when `from` is null; returns the point to cascade the next one from.
    QPoint cascadeTopLeft(QPoint from);
    /// The group's frame is stored under this name whenever it moves or resizes.
    QString frameAutosaveName() const { return m_frameAutosaveName; }
    void setFrameAutosaveName(const QString& name);
    /// Frames by autosave name, kept by the suite's shared store (`WindowFrames`); these forward to it.
    static void setFrameStore(std::shared_ptr<KeyValueStore> store);
    static std::optional<QRect> savedFrame(const QString& name);
    static void saveFrame(const QString& name, const QRect& frame);

    /// Shows the group with this tab selected, without making it key.
    void orderFront();
    /// Shows the group, selects this tab and makes it the window that receives keys.
    void makeKeyAndOrderFront();
    bool isKeyWindow() const;
    /// Shown on screen: its group is visible and this is the group's selected tab.
    bool isOnScreen() const;
    bool isMiniaturized() const;
    /// The last window made key that still exists.
    static TabbedWindow* keyWindow();
    /// Every page front to back: the groups in stacking order, each with its selected tab first.
    static QList<TabbedWindow*> orderedWindows();

    /// As if the user pressed the tab's close button: asks the delegate, then closes.
    void performClose();
    /// What started a close: the tab (its close button, a menu, a key) or the window's own close button,
    /// which closes every tab of the group.
    enum class CloseGesture { tab, window };
    void performClose(CloseGesture gesture);
    /// The gesture of the close being asked about; `tab` outside a close.
    CloseGesture closeGesture() const { return m_closeGesture; }
    /// Closes without asking: the delegate hears `windowWillClose`, the tab leaves its group and the page
    /// is deleted later.
    void closeWindow();

    /// The widget shown in the page.
    QWidget* contentWidget() const { return m_content; }
    void setContentWidget(QWidget* content);
    /// The control that takes the keyboard focus whenever the group shows this page.
    QWidget* initialFirstResponder() const { return m_initialFirstResponder; }
    void setInitialFirstResponder(QWidget* control) { m_initialFirstResponder = control; }

    /// Moves key status here without raising anything; used by the group when it is activated.
    void becomeKey();

Q_SIGNALS:
    void titleChanged();
    void accessoryChanged();
    void documentEditedChanged();
    /// The window joined or left a group, or its group gained or lost a tab.
    void tabGroupChanged();

private:
    friend class WindowTabGroup;
    void setGroup(WindowTabGroup* group) { m_group = group; }

    QString m_tabbingIdentifier;
    TabbingMode m_tabbingMode = TabbingMode::automatic;
    TabbedWindowDelegate* m_delegate = nullptr;
    QString m_title;
    std::optional<QString> m_representedFile;
    bool m_edited = false;
    QPointer<QWidget> m_accessory;
    QPointer<WindowTabGroup> m_group;
    QWidget* m_content = nullptr;
    QPointer<QWidget> m_initialFirstResponder;
    QString m_frameAutosaveName;
    bool m_closing = false;
    CloseGesture m_closeGesture = CloseGesture::tab;
};

}  // namespace qv
