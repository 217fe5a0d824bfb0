#pragma once

#include <QWidget>

namespace qv::ui {

/// The base of the overlay views that act on a click (the snapping module's layout and divider strips). X11
/// hands the first click to a window of an inactive application as to any other, so it adds nothing to `QWidget`;
/// it names the views that rely on that.
class OverlayInteractiveView : public QWidget {
public:
    using QWidget::QWidget;
};

}  // namespace qv::ui
