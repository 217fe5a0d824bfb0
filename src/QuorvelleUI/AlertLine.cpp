#include "QuorvelleUI/AlertLine.h"

#include <mutex>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QShowEvent>

namespace qv::ui {

namespace {

QAccessibleInterface* alertLineAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(AlertLine::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
}

}  // namespace

AlertLine::AlertLine(QWidget* parent) : QLabel(parent)
{
    static std::once_flag factory;
    std::call_once(factory, [] { QAccessible::installFactory(alertLineAccessible); });
    setVisible(false);
}

void AlertLine::say(const QString& text)
{
    if (text.isEmpty()) {
        setVisible(false);
        setText(QString());
        setAccessibleName(QString());
        return;
    }
    const bool changed = text != this->text();
    setText(text);
    setAccessibleName(text);
    // A line already showing tells its new text at once; a hidden one tells it as it appears.
    if (isVisible() && changed)
        announce();
    setVisible(true);
}

void AlertLine::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    // The window coming back from the window manager (a restore) is no new notice.
    if (!event->spontaneous())
        announce();
}

void AlertLine::announce()
{
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT announced(text());
}

}  // namespace qv::ui

#include "moc_AlertLine.cpp"
