#pragma once

#include <QWidget>

namespace qv::dockpreview {

/// The preview panel's content: a rounded card in the window colour with a separator outline, over its whole
/// bounds (y downwards, so the grid's first row is at the top). Translucent only when asked, since without a
/// compositing manager a translucent window shows whatever lay beneath when it was mapped.
class DockPanelBackdropView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 12;
    static constexpr qreal fillAlpha = 0.92;

    explicit DockPanelBackdropView(QWidget* parent = nullptr);

    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_translucent = true;
};

}  // namespace qv::dockpreview
