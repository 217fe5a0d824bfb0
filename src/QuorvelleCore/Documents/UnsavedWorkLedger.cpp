#include "QuorvelleCore/Documents/UnsavedWorkLedger.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"

namespace qv {

QString UnsavedWorkLedger::key(const QString& bundleID)
{
    return QStringLiteral("unsavedWork.") + bundleID;
}

void UnsavedWorkLedger::record(bool busy, const QString& bundleID, qint32 pid, KeyValueStore& store)
{
    // The store logs a refused write; the beacon writes again at the next change of state.
    (void)store.set(busy ? std::optional(json::encodeBytes(pid)) : std::nullopt, key(bundleID));
}

std::optional<qint32> UnsavedWorkLedger::declaredPID(const QString& bundleID, const KeyValueStore& store)
{
    const auto bytes = store.data(key(bundleID));
    if (!bytes)
        return std::nullopt;
    const auto pid = json::decodeBytes<qint32>(*bytes);
    return pid ? std::optional(*pid) : std::nullopt;
}

QStringList UnsavedWorkLedger::blocking(const QStringList& bundleIDs, const KeyValueStore& store,
                                        const Liveness& isAlive)
{
    QStringList out;
    for (const QString& bundleID : bundleIDs) {
        const auto pid = declaredPID(bundleID, store);
        if (pid && isAlive(*pid, bundleID))
            out.append(bundleID);
    }
    return out;
}

bool UnsavedWorkLedger::runningProcess(qint32 pid, const QString& bundleID)
{
    if (pid <= 0)
        return false;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto owner = bus.interface()->servicePid(bundleID);
    return owner.isValid() && owner.value() == uint(pid);
}

}  // namespace qv
