#pragma once

#include "QuorvelleUI/RebuildingPane.h"

namespace qv::satellites {

/// A page of the preferences window as tall as its whole content: the window scrolls the page, so the pane never
/// scrolls inside it, at any width.
class WholeContentPane : public ui::RebuildingPane {
public:
    using ui::RebuildingPane::RebuildingPane;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace qv::satellites
