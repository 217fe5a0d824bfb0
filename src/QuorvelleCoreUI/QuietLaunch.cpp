#include "QuorvelleCoreUI/QuietLaunch.h"

#include <QEvent>
#include <QWidget>

#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"

namespace qv {

bool QuietLaunchFilter::launchActivates()
{
    return qEnvironmentVariable(BusSatelliteProcessControl::activationVariable.toLatin1().constData())
           != QLatin1String("0");
}

bool QuietLaunchFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
            widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    return false;
}

}  // namespace qv
