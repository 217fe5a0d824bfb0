#pragma once

#include <map>
#include <mutex>

#include "QuorvelleCore/Settings/KeyValueStore.h"

namespace qv {

/// A store that never touches the user's preferences: bytes live only as long as the object.
/// Writes to it are never announced to other processes.
class InMemoryStore final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString& key) const override;
    [[nodiscard]] bool set(const std::optional<QByteArray>& bytes, const QString& key) override;

private:
    mutable std::mutex m_lock;
    std::map<QString, QByteArray> m_storage;
};

}  // namespace qv
