#include "QuorvelleCoreUI/RerurToolTip.h"

#include <QWidget>

#include "QuorvelleCoreUI/RerurToolTipController.h"

namespace qv {

namespace {

RerurToolTipController* controllerOf(const QWidget* widget)
{
    return widget ? widget->findChild<RerurToolTipController*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

std::optional<QString> rerurToolTip(const QWidget* widget)
{
    if (const auto* controller = controllerOf(widget))
        return controller->text();
    return std::nullopt;
}

void setRerurToolTip(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    RerurToolTipController* controller = controllerOf(widget);
    if (text.isEmpty()) {
        if (controller) {
            controller->detach();
            delete controller;
        }
        return;
    }
    if (controller)
        controller->setText(text);
    else
        new RerurToolTipController(widget, text);
}

}  // namespace qv
