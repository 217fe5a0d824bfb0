#include "QuorvelleCore/Foundation/CoalescedLoad.h"

#include <utility>

namespace qv {

CoalescedLoad::CoalescedLoad(QObject* owner, Load load)
    : m_owner(owner)
    , m_load(std::move(load))
{
}

void CoalescedLoad::request()
{
    if (m_state->running) {
        m_state->again = true;
        return;
    }
    if (m_owner)
        run(m_owner, m_state, m_load);
}

QCoro::Task<> CoalescedLoad::run(QPointer<QObject> owner, std::shared_ptr<State> state, Load load)
{
    state->running = true;
    do {
        state->again = false;
        co_await load();
    } while (owner && state->again);
    state->running = false;
}

} // namespace qv
