#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "Snap/Layout.h"
#include "Snap/LayoutStripMetrics.h"
#include "Snap/PanelPresenting.h"

class QAccessibleInterface;
class QToolButton;

namespace qv::snap {

/// The strip of layout miniatures inside the layout panel, y downwards from its top-left corner. It draws each
/// layout through its zones, the active one with accent outlines, and redraws only when a drawn value changed,
/// since the engine sets the highlights at every pointer event of a drag. With hover tracking on it follows the
/// pointer itself; a click on a zone is reported whatever the mode. Screen readers see a list whose items are the
/// layouts offered, named as the preferences name them, the active one selected.
class LayoutStripView final : public QWidget {
    Q_OBJECT
public:
    /// The strip's corner radius at scale 1; the panel's window takes the same shape without compositing.
    static constexpr double cornerRadius = 12;

    explicit LayoutStripView(QWidget* parent = nullptr);
    ~LayoutStripView() override;

    const LayoutStripMetrics& metrics() const { return m_metrics; }
    void setMetrics(const LayoutStripMetrics& metrics);
    const QList<Layout>& layouts() const { return m_layouts; }
    void setLayouts(const QList<Layout>& layouts);
    qsizetype activeLayout() const { return m_activeLayout; }
    void setActiveLayout(qsizetype layout);
    std::optional<qsizetype> highlightedZone() const { return m_highlightedZone; }
    void setHighlightedZone(std::optional<qsizetype> zone);
    bool tracksHover() const { return m_tracksHover; }
    void setTracksHover(bool tracks);
    /// The close button in the top-right corner.
    QToolButton* closeButton() const { return m_closeButton; }

    /// The strip's size for its layouts.
    QSizeF stripSize() const;
    QRectF miniatureRect(qsizetype layout) const;
    QRectF closeButtonRect() const;
    /// The zone's frame in its miniature, inset by 1.
    QRectF zoneRect(qsizetype layout, qsizetype zone) const;
    /// The layout and zone under a point of the strip; none on the close button, outside every miniature and within
    /// 1 of a zone's edge. Where zones overlap, the first in the layout wins.
    std::optional<PanelPresenting::ZoneHit> zoneAt(const QPointF& point) const;
    /// The miniature under a point; none on the close button.
    std::optional<qsizetype> layoutIndexAt(const QPointF& point) const;

    /// The layouts as accessibility elements: made on first request, kept until the layouts or the language change.
    QList<QAccessibleInterface*> accessibilityChildren();

Q_SIGNALS:
    void zoneClicked(qsizetype layout, qsizetype zone);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void hover(const QPointF& point);
    /// The strip's name and the close button's name and tooltip, in the suite's language.
    void nameControls();
    void placeCloseButton();
    void dropAccessibilityCache();

    LayoutStripMetrics m_metrics{1.0};
    QList<Layout> m_layouts;
    qsizetype m_activeLayout = 0;
    std::optional<qsizetype> m_highlightedZone;
    bool m_tracksHover = false;
    QToolButton* m_closeButton;
    std::optional<QList<QAccessibleInterface*>> m_items;
};

}  // namespace qv::snap
