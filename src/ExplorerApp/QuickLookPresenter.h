#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace qv::explorer {
class FileSystemService;
}

namespace qv::explorerapp {

class PreviewPanel;

/// Shows chosen items in the process's one preview panel, the stand-in for the system's shared preview panel,
/// which Linux has not: the listing's quick-look key and commands and the folder tree's quick-look command come
/// here. Presenting remembers the window's focused widget; when the panel closes (Space, Escape, its close button)
/// the window is activated again and that widget gets the focus back, unless the user focused another widget of
/// the window meanwhile, which then keeps it. Main thread only.
class QuickLookPresenter final : public QObject {
    Q_OBJECT
public:
    /// The one presenter, with a panel reading through the disk.
    static QuickLookPresenter& shared();

    explicit QuickLookPresenter(std::shared_ptr<const explorer::FileSystemService> fs, QObject* parent = nullptr);
    ~QuickLookPresenter() override;

    /// Shows the items, in this order, from `window`; false (nothing changes) without items or without a window.
    /// A panel not shown yet opens over that window.
    bool present(const QStringList& items, QWidget* window);
    /// Where a panel of frame size `panelFrame` opens over a window of frame `hostFrame`: centred on it, moved
    /// as little as needed to lie within `available` (the host screen's available area; empty: not kept).
    static QPoint placement(const QRect& hostFrame, const QSize& panelFrame, const QRect& available);
    /// Closes the panel, giving the focus back.
    void close();
    bool isPresenting() const;
    QStringList items() const { return m_items; }
    /// The panel, once made.
    PreviewPanel* panel() const;
    void applyLanguage();

Q_SIGNALS:
    /// The panel closed and the focus was given back.
    void ended();

private:
    PreviewPanel* ensurePanel();
    void endControl();

    std::shared_ptr<const explorer::FileSystemService> m_fs;
    QPointer<PreviewPanel> m_panel;
    QStringList m_items;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_hostWindow;
    bool m_controlling = false;
};

}  // namespace qv::explorerapp
