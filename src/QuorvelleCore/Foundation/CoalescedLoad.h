#pragma once

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>
#include <QPointer>

class QObject;

namespace qv {

/// Runs an asynchronous load one at a time: a request that arrives while a load runs asks for exactly
/// one more load after it, however many arrive, so the last change seen is always read. The loads stop
/// when the owner is destroyed.
class CoalescedLoad final {
public:
    using Load = std::function<QCoro::Task<>()>;
    CoalescedLoad(QObject* owner, Load load);

    void request();
    [[nodiscard]] bool running() const { return m_state->running; }

private:
    struct State {
        bool running = false;
        bool again = false;
    };
    static QCoro::Task<> run(QPointer<QObject> owner, std::shared_ptr<State> state, Load load);

    QPointer<QObject> m_owner;
    Load m_load;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace qv
