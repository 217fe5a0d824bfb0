#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace qv::paintapp {

/// The size menu's thickness slider with its value beside it. It reports every value the slider passes while
/// dragged, not only where it stops.
class RibbonThicknessSlider final : public QWidget {
    Q_OBJECT
public:
    /// `value` is clamped into `minimum` ... `maximum`.
    RibbonThicknessSlider(int value, int minimum, int maximum, QWidget* parent = nullptr);

    QSlider* slider() const { return m_slider; }
    QLabel* label() const { return m_label; }

Q_SIGNALS:
    void changed(int thickness);

private:
    void moved(int value);
    void showValue(int value);

    QSlider* m_slider = nullptr;
    QLabel* m_label = nullptr;
};

}  // namespace qv::paintapp
