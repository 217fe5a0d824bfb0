#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

namespace qv {

class KeyValueStore;

/// The entries through which the explorer and the paint program announce unsaved or ongoing work in
/// the shared suite domain: "unsavedWork.<bundle id>" holds the announcing process's pid as a bare JSON
/// number while it has such work. The agent reads them before installing an update.
struct UnsavedWorkLedger {
    /// (pid, bundle id) -> whether that process is alive and is that application.
    using Liveness = std::function<bool(qint32 pid, const QString& bundleID)>;

    static inline const QString explorerBundleID = QStringLiteral("app.quorvelle.explorer");
    static inline const QStringList blockingBundleIDs{explorerBundleID, QStringLiteral("app.quorvelle.paint")};

    static QString key(const QString& bundleID);
    /// Writes the pid when `busy`, else removes the entry.
    static void record(bool busy, const QString& bundleID, qint32 pid, KeyValueStore& store);
    /// The announced pid; none for a missing entry or one that is not a JSON 32-bit integer.
    static std::optional<qint32> declaredPID(const QString& bundleID, const KeyValueStore& store);
    /// The applications, in the given order, whose entries name a live process of that application.
    static QStringList blocking(const QStringList& bundleIDs, const KeyValueStore& store, const Liveness& isAlive);
    /// True when the application's bus name (its bundle id) is owned by exactly that process: a pid left
    /// by a crash, or reused by another program, never blocks.
    static bool runningProcess(qint32 pid, const QString& bundleID);
};

}  // namespace qv
