#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "PaintCore/ColorWell.h"
#include "PaintCore/RGBA.h"

class QAccessibleInterface;

namespace qv::ui {
class RibbonFlatButton;
}  // namespace qv::ui

namespace qv::paintapp {

using ui::RibbonFlatButton;
class RibbonSplitButton;

/// The accessibility value of a colour: "paint.ribbon.colorValue" with red, green and blue.
QString describeColor(qv::paint::RGBA color);

/// One colour well of the ribbon: its colour in a square over its title, tinted while it is the active well. It
/// reports a click on the press; the highlight moves only when the owner sets it. Tab reaches it: Space chooses it,
/// Return asks for its colour chooser.
class ColorWellButton final : public QWidget {
    Q_OBJECT

public:
    explicit ColorWellButton(const QString& title, QWidget* parent = nullptr);

    qv::paint::RGBA color() const { return m_color; }
    bool isActive() const { return m_active; }
    QString title() const { return m_title; }
    /// Does nothing when both are as they are.
    void set(qv::paint::RGBA color, bool active);

    bool isWellEnabled() const { return m_enabled; }
    /// A disabled well is drawn at alpha 0.4 and ignores clicks and accessibility presses.
    void setWellEnabled(bool enabled);

    /// Reports a click when enabled; answers whether it did.
    bool press();

Q_SIGNALS:
    void clicked();
    /// Return pressed on the well while enabled: its colour chooser, for this well.
    void chooserRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_title;
    qv::paint::RGBA m_color = qv::paint::RGBA::black;
    bool m_active = false;
    bool m_enabled = true;
};

/// The twenty palette colours in two rows of ten over a row of up to ten custom colours: 16-point swatches on an
/// 18-point pitch, 178 x 52. A press picks the swatch under it (right button: for the secondary well). Tab reaches
/// the grid at its current swatch, which the arrows move over the filled swatches; Space or Return picks it as a left
/// press does, Shift with either as a right press does.
class PaletteGridView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int swatch = 16;
    static constexpr int pitch = 18;
    static constexpr int customSlots = 10;

    explicit PaletteGridView(QWidget* parent = nullptr);
    ~PaletteGridView() override;

    /// Palette colour `index` (0 ... 19) or custom slot `index - 20`, in the grid's coordinates.
    static QRectF swatchRect(int index);

    const QList<qv::paint::RGBA>& custom() const { return m_custom; }
    /// An equal list changes nothing; a different one redraws and drops the accessibility children.
    void setCustom(const QList<qv::paint::RGBA>& custom);

    bool isPaletteEnabled() const { return m_enabled; }
    void setPaletteEnabled(bool enabled);

    /// The colour under `position`, swatches half-open; none in gaps and on empty custom slots.
    std::optional<qv::paint::RGBA> colorAt(QPointF position) const;
    /// Reports the colour under `position` when enabled.
    void pick(QPointF position, bool secondary);

    /// The swatch the keyboard stands on (0 ... 19 palette, then custom), ringed while the grid has the focus.
    int currentIndex() const { return m_current; }
    /// The swatch a step from `index` leads to in the grid of `swatchCount` (20 palette, then custom): the arrows
    /// stop at the edges and at empty slots.
    static int step(int index, Qt::Key key, int swatchCount);

    /// The swatches as accessibility elements: made on first request, kept until the custom colours change.
    QList<QAccessibleInterface*> accessibilityChildren();

Q_SIGNALS:
    void picked(qv::paint::RGBA color, bool secondary);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void dropAccessibilityCache();
    int swatchCount() const;
    /// Tells accessibility clients that the current swatch has the keyboard.
    void announceCurrent();

    QList<qv::paint::RGBA> m_custom;
    bool m_enabled = true;
    int m_current = 0;
    std::optional<QList<QAccessibleInterface*>> m_swatches;
};

/// The ribbon's Colors group: two wells, the screen colour picker under them, the palette and the edit colours
/// button. It shows what the owner pushes and reports choices through its signals.
class RibbonColorsView final : public QWidget {
    Q_OBJECT

public:
    explicit RibbonColorsView(QWidget* parent = nullptr);

    ColorWellButton* well(qv::paint::ColorWell well) const;
    PaletteGridView* grid() const { return m_grid; }
    RibbonSplitButton* editButton() const { return m_editButton; }
    RibbonFlatButton* screenPickButton() const { return m_screenPickButton; }

    qv::paint::ColorWell activeWell() const { return m_activeWell; }
    void setActiveWell(qv::paint::ColorWell well) { m_activeWell = well; }

    bool isGroupEnabled() const { return m_enabled; }
    /// Passed on to every control; setting the current value does nothing.
    void setGroupEnabled(bool enabled);

Q_SIGNALS:
    void wellSelected(qv::paint::ColorWell well);
    /// A palette or custom colour for a well: the secondary one for a right click, else the active one.
    void colorPicked(qv::paint::RGBA color, qv::paint::ColorWell well);
    void editColorsRequested();
    void pickScreenColorRequested();

private:
    ColorWellButton* m_well1 = nullptr;
    ColorWellButton* m_well2 = nullptr;
    PaletteGridView* m_grid = nullptr;
    RibbonSplitButton* m_editButton = nullptr;
    RibbonFlatButton* m_screenPickButton = nullptr;
    qv::paint::ColorWell m_activeWell = qv::paint::ColorWell::primary;
    bool m_enabled = true;
};

}  // namespace qv::paintapp
