#include "ExplorerApp/MountChanges.h"

#include <QCoreApplication>
#include <QSet>

#include "ExplorerCore/FilePath.h"

namespace qv::explorerapp {

MountChanges::MountChanges(QObject* parent) : QObject(parent) {}

MountChanges* MountChanges::shared()
{
    // Made on first use, so a process that enters another mount namespace first follows that one.
    static QPointer<MountChanges> instance;
    if (!instance) {
        instance = new MountChanges(QCoreApplication::instance());
        auto* watcher =
            new platform::MountTableWatcher(QString::fromLatin1(platform::MountTable::kDefaultPath), instance.data());
        connect(watcher, &platform::MountTableWatcher::changed, instance.data(), &MountChanges::update);
        if (const auto rows = platform::MountTable::read())
            instance->update(*rows);
    }
    return instance;
}

void MountChanges::update(const QList<platform::MountEntry>& rows)
{
    QStringList points;
    points.reserve(rows.size());
    for (const platform::MountEntry& row : rows)
        points.append(explorer::FilePath::normalize(row.mountPoint));
    if (!std::exchange(m_started, true)) {
        m_points = points;
        return;
    }
    if (points == m_points)
        return;
    const QSet<QString> now(points.cbegin(), points.cend());
    QStringList unmounted;
    for (const QString& point : std::as_const(m_points))
        if (!now.contains(point) && !unmounted.contains(point))
            unmounted.append(point);
    m_points = points;
    Q_EMIT changed(unmounted);
}

}  // namespace qv::explorerapp

#include "moc_MountChanges.cpp"
