#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include "ExplorerCore/VolumeEject.h"

namespace qv::explorerapp {

/// A window's answers to "can the volume at this path be ejected" and "which ejectable volume holds this path",
/// asked on every selection or folder change. Reading a volume's traits asks UDisks2, so answers are looked up on
/// the I/O pool: a question not answered yet starts the lookup and gives none, and `answered` follows. Answers stay
/// until `clear()` (the owner's, on every mount and unmount); a lookup started before a clear is dropped.
class EjectableVolumeCache final : public QObject {
    Q_OBJECT

public:
    /// Blocking lookups, run on the I/O pool.
    struct Lookups {
        std::function<bool(const QString& path)> canEject;
        std::function<std::optional<QString>(const QString& path)> volumeContaining;
    };
    /// The system's: the mount table and UDisks2's facts (sysfs's without it).
    static Lookups systemLookups();

    explicit EjectableVolumeCache(Lookups lookups = systemLookups(), QObject* parent = nullptr);

    /// Whether the volume whose root is the path can be ejected; none until looked up.
    std::optional<bool> canEject(const QString& path);
    /// The root of the ejectable volume holding the path (itself none when there is none); none until looked up.
    std::optional<std::optional<QString>> volumeContaining(const QString& path);
    /// Empties both tables.
    void clear();

Q_SIGNALS:
    /// An answer for the path came in: ask again.
    void answered(const QString& path);

private:
    static QString keyOf(const QString& path);

    Lookups m_lookups;
    QHash<QString, bool> m_volumes;
    QHash<QString, std::optional<QString>> m_containing;
    QSet<QString> m_pendingVolumes;
    QSet<QString> m_pendingContaining;
    quint64 m_generation = 0;
};

}  // namespace qv::explorerapp
