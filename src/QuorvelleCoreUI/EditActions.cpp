#include "QuorvelleCoreUI/EditActions.h"

#include <QAction>
#include <QApplication>
#include <QMetaMethod>
#include <QWidget>

namespace qv {

namespace {

QString actionName(EditCommand command)
{
    return QStringLiteral("qv.edit.") + rawString(command);
}

}  // namespace

QAction* EditActions::of(QWidget* widget, EditCommand command)
{
    if (!widget)
        return nullptr;
    const QString name = actionName(command);
    if (auto* existing = widget->findChild<QAction*>(name, Qt::FindDirectChildrenOnly))
        return existing;
    const QByteArray slot = rawString(command).toLatin1();
    const QMetaObject* meta = widget->metaObject();
    const int index =
        meta->indexOfMethod(QMetaObject::normalizedSignature(QByteArray(slot + "()").constData()).constData());
    if (index < 0)
        return nullptr;
    auto* action = new QAction(widget);
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, widget,
                     [widget, slot] { QMetaObject::invokeMethod(widget, slot.constData()); });
    widget->addAction(action);
    return action;
}

QAction* EditActions::ofFocus(EditCommand command)
{
    return of(QApplication::focusWidget(), command);
}

bool EditActions::triggerForFocus(EditCommand command)
{
    QAction* action = EditActions::ofFocus(command);
    if (!action)
        return false;
    action->trigger();
    return true;
}

}  // namespace qv
