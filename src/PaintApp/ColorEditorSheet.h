#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include "PaintApp/ColorEditorWindow.h"
#include "PaintCore/RGBA.h"

class QWidget;

namespace qv::paintapp {

/// Puts the colour editor window-modal over a window and waits for it.
class ColorEditorSheet final {
public:
    ColorEditorSheet() = delete;

    /// The chosen colour (alpha 255) on OK; none on Cancel or without a window on screen.
    static QCoro::Task<std::optional<paint::RGBA>> run(QPointer<QWidget> window, paint::RGBA initial,
                                                       QList<paint::RGBA> custom, ColorEditorWindow::AddCustom onAdd);
};

}  // namespace qv::paintapp
