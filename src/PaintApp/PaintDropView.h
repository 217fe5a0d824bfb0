#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "PaintApp/DroppedImageSource.h"
#include "PaintCore/ImageFormat.h"
#include "PaintCore/PaintRules.h"

class QFrame;

namespace qv::paintapp {

/// The paint window's content and its one drop target. A drag is accepted when `actionForDrop` says the drop
/// would open or paste what it brings; while it hovers, a border in the accent colour frames the content.
class PaintDropView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int highlightWidth = 4;

    explicit PaintDropView(QWidget* parent = nullptr);

    /// Asked once per drag with the format it would bring; unset refuses every drag.
    std::function<paint::PaintRules::DropAction(std::optional<paint::ImageFormat>)> actionForDrop;

    bool isTargeted() const { return m_targeted; }

Q_SIGNALS:
    void dropped(const qv::paintapp::DroppedImageSource& source);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTargeted(bool targeted);

    bool m_targeted = false;
    QFrame* m_highlight = nullptr;
};

}  // namespace qv::paintapp
