#pragma once

#include <atomic>
#include <memory>

#include <QObject>

namespace qv::paintapp {

/// The handle of the window's running long operation, a main-thread task: the task checks cancelled() after
/// each await and calls finish() when it ends, which is what a close question awaits.
class BusyTask final : public QObject {
    Q_OBJECT
public:
    explicit BusyTask(QObject* parent = nullptr);

    bool isCancelled() const { return m_cancelled->load(); }
    /// For work on another thread that must see the cancellation too.
    std::shared_ptr<const std::atomic<bool>> cancellationFlag() const { return m_cancelled; }
    void cancel() { m_cancelled->store(true); }

    bool isFinished() const { return m_finished; }
    /// Announces the end once.
    void finish();

Q_SIGNALS:
    void finished();

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    bool m_finished = false;
};

}  // namespace qv::paintapp
