#pragma once

#include <QToolButton>

namespace qv::ui {

/// The ribbon's flat button (the paint ribbon, its quick access bar, the explorer's command bar): no bezel but a border while the pointer is over it, its on state shown as a light
/// accent tint, and in the large layout the image centred above the title.
class RibbonFlatButton : public QToolButton {
    Q_OBJECT

public:
    enum class Layout { large, compact };
    /// Plain command buttons are momentary; buttons that show an on state are push on / push off.
    enum class Kind { momentary, pushOnOff };

    explicit RibbonFlatButton(Kind kind = Kind::momentary, QWidget* parent = nullptr);

    Layout layout() const { return m_layout; }
    void setLayout(Layout layout);

    bool isOn() const { return isChecked(); }
    /// Redraws only when the state changes.
    void setOn(bool on);

    /// A small down chevron after the title in the compact layout, for a button that opens a menu: the
    /// secondary label colour, the disabled text colour while disabled.
    bool showsChevron() const { return m_showsChevron; }
    void setShowsChevron(bool shows);

    /// Where the image and the title go in the large layout, for the button's current size.
    QRect largeImageRect() const;
    QRect largeTitleRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Layout m_layout = Layout::compact;
    bool m_hovered = false;
    bool m_showsChevron = false;
};

}  // namespace qv::ui
