#include "Energy/EnergyScheduler.h"

#include <QTimer>

namespace qv::energy {

EnergyScheduler::~EnergyScheduler() = default;

Subscription TimerEnergyScheduler::once(std::chrono::milliseconds delay, std::function<void()> task)
{
    return start(delay, true, std::move(task));
}

Subscription TimerEnergyScheduler::every(std::chrono::milliseconds interval, std::function<void()> task)
{
    return start(interval, false, std::move(task));
}

Subscription TimerEnergyScheduler::start(std::chrono::milliseconds delay, bool single, std::function<void()> task)
{
    if (!m_context)
        return {};
    auto* timer = new QTimer(m_context);
    timer->setSingleShot(single);
    timer->setInterval(delay);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, single, task = std::move(task)] {
        if (single)
            timer->deleteLater();
        task();
    });
    timer->start();
    return Subscription([weak = QPointer<QTimer>(timer)] {
        if (weak) {
            weak->stop();
            weak->deleteLater();
        }
    });
}

}  // namespace qv::energy
