#include "Satellites/WholeContentPane.h"

#include <algorithm>

#include <QResizeEvent>

namespace qv::satellites {

QSize WholeContentPane::sizeHint() const
{
    const QWidget* shown = content();
    return shown ? shown->sizeHint() : ui::RebuildingPane::sizeHint();
}

QSize WholeContentPane::minimumSizeHint() const
{
    const QWidget* shown = content();
    if (!shown)
        return ui::RebuildingPane::minimumSizeHint();
    const int height = shown->hasHeightForWidth() && width() > 0 ? shown->heightForWidth(width()) : -1;
    // The scroll area holding the content never makes it shorter than its minimum, which is its height at its
    // narrowest: any less and the content would scroll inside the pane, whose scroll bars are off.
    return {shown->minimumSizeHint().width(),
            std::max({height, shown->sizeHint().height(), shown->minimumSizeHint().height()})};
}

void WholeContentPane::resizeEvent(QResizeEvent* event)
{
    ui::RebuildingPane::resizeEvent(event);
    // Wrapped notes and form rows need more height as the page gets narrower: ask for it again.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

}  // namespace qv::satellites
