#include "QuorvelleCoreUI/ApplicationActivation.h"

#include <QGuiApplication>

namespace qv {

Subscription onApplicationBecameActive(std::function<void()> becameActive)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return Subscription();
    return Subscription(QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                                         [becameActive = std::move(becameActive)](Qt::ApplicationState state) {
                                             if (state == Qt::ApplicationActive)
                                                 becameActive();
                                         }));
}

}  // namespace qv
