#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "Platform/MountTable.h"

namespace qv::platform {
class MountTableWatcher;
}

namespace qv::explorerapp {

/// The mounts and unmounts of the process's mount table, told once per change of the table: which mount points
/// left it. Every explorer window follows the one shared instance; tests feed rows through `update`. Main thread.
class MountChanges final : public QObject {
    Q_OBJECT

public:
    /// Follows nothing until rows are fed in.
    explicit MountChanges(QObject* parent = nullptr);
    /// The process's one instance over /proc/self/mountinfo, made at the first call.
    static MountChanges* shared();

    /// Compares the rows with the previous ones and announces a difference; the first rows only set the start.
    void update(const QList<platform::MountEntry>& rows);
    /// The mount points seen last, in table order.
    const QStringList& mountPoints() const { return m_points; }

Q_SIGNALS:
    /// The table changed; `unmounted` lists the mount points that left it, each once.
    void changed(const QStringList& unmounted);

private:
    QStringList m_points;
    bool m_started = false;
};

}  // namespace qv::explorerapp
