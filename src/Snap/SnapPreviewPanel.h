#pragma once

#include <QList>
#include <QPointer>

#include "QuorvelleUI/OverlayPanel.h"
#include "Snap/SnapPreviewPresenting.h"

namespace qv::snap {

/// The accent frame where a dragged window would land, one level below the strips. Clicks go through it. With a
/// compositing manager it is a translucent fill with its outline; without one only the 2-point outline is shown (the
/// window's shape is the ring), since the alpha would come out black. Follows managers coming and going.
class SnapPreviewPanel final : public ui::OverlayPanel, public SnapPreviewPresenting {
    Q_OBJECT
public:
    SnapPreviewPanel();

    /// Panels the preview stays directly below whenever it is shown or moved, while they are visible.
    void setStackedBelow(const QList<QPointer<QWidget>>& panels) { m_above = panels; }

    /// Top-left global; a frame of 1 point or less on a side hides the preview.
    void showPreview(const QRectF& frame) override;
    void hidePreview() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTranslucent(bool translucent);
    void updateMask();
    void restack();

    bool m_translucent = false;
    QList<QPointer<QWidget>> m_above;
};

}  // namespace qv::snap
