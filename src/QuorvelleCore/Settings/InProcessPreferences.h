#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "QuorvelleCore/Settings/PreferencesProviding.h"

namespace qv {

class ChangeSubscribers;

/// Preferences held in memory, for tests and previews: every write is reported to the streams at once.
class InProcessPreferences final : public PreferencesProviding {
public:
    InProcessPreferences();
    ~InProcessPreferences() override;

    QFuture<std::optional<QByteArray>> data(const QString& key) override;
    [[nodiscard]] QFuture<bool> setData(const QByteArray& bytes, const QString& key) override;
    Subscription changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished = {}) override;

private:
    std::shared_ptr<ChangeSubscribers> m_subscribers;
    std::mutex m_lock;
    std::map<QString, QByteArray> m_storage;
};

}  // namespace qv
