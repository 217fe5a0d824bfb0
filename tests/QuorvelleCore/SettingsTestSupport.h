#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "Common/PrivateFolders.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/SessionToken.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"

namespace qv::test {

/// A store in memory that refuses writes when told to, as a full disk or a read-only file does, and
/// answers as a shared or persistent store would.
class RefusableStore final : public KeyValueStore {
public:
    struct Traits {
        bool shared = true;
        bool persistent = true;
    };

    explicit RefusableStore(Traits traits);
    RefusableStore() : RefusableStore(Traits{}) {}
    ~RefusableStore() override;
    void refuseWrites(bool refuse) { m_refuse = refuse; }

    std::optional<QByteArray> data(const QString& key) const override { return m_inner.data(key); }
    [[nodiscard]] bool set(const std::optional<QByteArray>& bytes, const QString& key) override;
    bool isSharedAcrossProcesses() const override { return m_traits.shared; }
    bool isPersistent() const override { return m_traits.persistent; }
    /// Queued to `context`, after every write this store accepted.
    Subscription observeWrites(QObject* context, std::function<void()> handler) override;

private:
    struct Observers;

    const Traits m_traits;
    InMemoryStore m_inner;
    std::atomic<bool> m_refuse{false};
    const std::shared_ptr<Observers> m_observers;
};

/// A wall clock the test moves by hand.
class ManualWallClock final {
public:
    WallClock::time_point now() const { return m_now; }
    void set(WallClock::time_point t) { m_now = t; }
    void advance(WallClock::duration d) { m_now += d; }
    WallNow function()
    {
        return [this] { return m_now; };
    }

private:
    WallClock::time_point m_now = WallClock::now();
};

/// The log category of the session keys.
inline const QString kSecurity = QStringLiteral("app.quorvelle.security");

/// A token of `SessionToken::byteCount` bytes, each `fill`.
inline SessionToken tokenOf(char fill)
{
    return *SessionToken::fromBytes(QByteArray(SessionToken::byteCount, fill));
}

/// The permission bits of a file or folder.
inline mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(qv::FileNameCodec::encode(path).constData(), &st);
    return st.st_mode & 07777;
}

/// The files a damaged domain file was moved to, by name.
inline QStringList asideFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files, QDir::Name);
}

}  // namespace qv::test
