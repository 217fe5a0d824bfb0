#include "WindowKit/TimerDelayScheduler.h"

#include <QPointer>
#include <QTimer>

namespace qv::windowkit {

qv::Subscription TimerDelayScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> task)
{
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, task = std::move(task)] {
        timer->deleteLater();
        task();
    });
    timer->start(delay);
    return qv::Subscription([guard = QPointer(timer)] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    });
}

}  // namespace qv::windowkit
