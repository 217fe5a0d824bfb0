#pragma once

#include <QWidget>

class QLabel;

namespace qv {

/// The tooltip panel: a rounded rectangle in the window colour with a thin border, holding the label.
/// It never takes focus or input and is no accessibility element of its own.
class RerurToolTipView final : public QWidget {
    Q_OBJECT

public:
    RerurToolTipView();
    QLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
};

}  // namespace qv
