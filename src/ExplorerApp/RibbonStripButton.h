#pragma once

#include <QToolButton>

namespace qv::explorerapp {

/// A button of the ribbon's tab strip: the File button (filled with the accent colour, white title), a tab
/// (a border while the pointer is over it, or for good while it is highlighted) or the collapse button (its
/// image alone, a border while the pointer is over it).
class RibbonStripButton final : public QToolButton {
    Q_OBJECT

public:
    enum class Style { file, tab, collapse };

    explicit RibbonStripButton(Style style, QWidget* parent = nullptr);

    Style style() const { return m_style; }
    bool isHighlighted() const { return m_highlighted; }
    /// Redraws only when the highlight changes.
    void setHighlighted(bool highlighted);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const Style m_style;
    bool m_highlighted = false;
    bool m_hovered = false;
};

}  // namespace qv::explorerapp
