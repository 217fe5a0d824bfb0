#pragma once

#include <QPointer>
#include <QWidget>

class QScreen;

namespace qv::ui {

/// The frameless panel every overlay of the agent is built on. By default it never takes the focus or
/// activates the agent, shows on every desktop and above full-screen windows, and has no taskbar entry (an
/// override-redirect window). A subclass may switch to the managed configuration: a frameless window kept above
/// others and out of the taskbar and pager, placed on the current desktop, which may take the focus.
///
/// Panels of the suite are ordered by level: a panel shown is raised, and any visible panel of a higher level is
/// raised again above it. Hiding never deletes the panel. Main thread only.
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    enum class Configuration { overlay, managed };

    /// Suite levels: the snapping, switcher and clipboard panels float; the Dock previews pop up above them;
    /// the snap preview lies below.
    static constexpr int floatingLevel = 3;
    static constexpr int popUpMenuLevel = 101;
    static constexpr int snapPreviewLevel = 2;

    explicit OverlayPanel(int level);
    ~OverlayPanel() override;

    int level() const { return m_level; }
    Configuration configuration() const { return m_configuration; }
    /// Takes effect at the next show.
    void setConfiguration(Configuration configuration);

    /// The view the panel shows, placed at its top-left corner; the panel owns it. Replaces the previous one.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_content; }

    /// Sizes the panel from its content view (its own size once resized, else its size hint, else the panel's
    /// size), centres it on the screen's available area and shows it without activating anything.
    virtual void showOn(QScreen* screen);
    /// Hides the panel; it can be shown again.
    virtual void dismiss();

private:
    void applyConfiguration();
    void raiseByLevel();

    int m_level;
    Configuration m_configuration = Configuration::overlay;
    QPointer<QWidget> m_content;
};

}  // namespace qv::ui
