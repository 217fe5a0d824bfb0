#pragma once

#include <optional>

#include <QColor>
#include <QImage>
#include <QWidget>

class QScreen;

namespace qv::paintapp {

/// X11 has no screen colour sampler, so this stands in for one: a screenshot taken at once, shown full screen in a
/// frameless window under a crosshair. A click picks the screenshot's pixel under the pointer; Escape or the picker
/// losing the focus cancels. It reports once and then deletes itself.
class ScreenColorPicker final : public QWidget {
    Q_OBJECT
public:
    /// Takes the screenshot of `screen` now (the screen under the pointer when null); shown by begin().
    explicit ScreenColorPicker(QScreen* screen = nullptr);
    ~ScreenColorPicker() override;

    /// Shows the picker over the whole screen and asks for the focus.
    void begin();
    /// The screenshot's pixel at `point` (widget points), as sRGB; none outside it.
    std::optional<QColor> colorAt(QPointF point) const;

    /// The screen under the pointer, else the primary one.
    static QScreen* screenUnderPointer();

Q_SIGNALS:
    /// The picked colour, or none when cancelled; sent once.
    void finished(std::optional<QColor> color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void end(std::optional<QColor> color);

    QScreen* m_screen = nullptr;
    QImage m_shot;
    bool m_wasActive = false;
    bool m_ended = false;
};

}  // namespace qv::paintapp
