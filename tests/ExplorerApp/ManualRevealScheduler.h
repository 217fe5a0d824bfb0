#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include <QList>
#include <QObject>
#include <QPointer>

#include "ExplorerApp/OperationProgressSheet.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorerapp::test {

/// A reveal scheduler over a manual clock: what is scheduled fires when the test moves the clock past it.
class ManualRevealScheduler final {
public:
    ManualSteadyClock clock;

    RevealScheduler scheduler()
    {
        return [this](std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire) {
            m_waiting.append({clock.now() + delay, QPointer<QObject>(context), std::move(fire)});
        };
    }

    /// Moves the clock and fires, in time order, what has come due.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        for (;;) {
            qsizetype due = -1;
            for (qsizetype i = 0; i < m_waiting.size(); ++i)
                if (m_waiting[i].at <= clock.now() && (due < 0 || m_waiting[i].at < m_waiting[due].at))
                    due = i;
            if (due < 0)
                return;
            Waiting w = m_waiting.takeAt(due);
            if (w.context)
                w.fire();
        }
    }

private:
    struct Waiting {
        SteadyClock::time_point at;
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    QList<Waiting> m_waiting;
};

}  // namespace qv::explorerapp::test
