#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include <QPointer>
#include <QString>

#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv {

/// The live key streams of a preferences provider. Each stream delivers on its context's thread,
/// queued, so every consumer has its own unbounded buffer; an ended stream is forgotten. Thread-safe;
/// the lock is never held while delivering.
class ChangeSubscribers final : public std::enable_shared_from_this<ChangeSubscribers> {
public:
    using KeyHandler = std::function<void(const QString&)>;

    Subscription add(QObject* context, KeyHandler onKey, std::function<void()> onFinished);
    void send(const QString& key);
    /// Ends every stream: keys already sent are delivered first, then each `onFinished`.
    void finishAll();
    qsizetype count() const;

private:
    struct Stream;

    mutable std::mutex m_lock;
    std::list<std::shared_ptr<Stream>> m_streams;
};

}  // namespace qv
