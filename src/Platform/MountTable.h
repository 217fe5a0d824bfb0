#pragma once

#include <optional>

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace qv::platform {

/// One row of the kernel's mount table.
struct MountEntry {
    int mountId = 0;
    QString mountPoint;  ///< octal escapes decoded
    QString source;
    QString type;     ///< "fuse" for "fuse.sshfs"
    QString subtype;  ///< "sshfs" for "fuse.sshfs", else empty
    bool readOnly = false;
    quint64 device = 0;  ///< makedev(major, minor)

    /// The type as the kernel writes it: "type.subtype" or "type".
    QString fullType() const { return subtype.isEmpty() ? type : type + u'.' + subtype; }
    bool operator==(const MountEntry&) const = default;
};

/// The suite's one reader of /proc/self/mountinfo; every caller that needs mounts asks it.
class MountTable final {
public:
    MountTable() = delete;

    static constexpr char kDefaultPath[] = "/proc/self/mountinfo";

    /// Rows of a mountinfo text in kernel order; a malformed line is skipped.
    static QList<MountEntry> parse(QByteArrayView text);
    /// The table at `path`; none when it cannot be read.
    static std::optional<QList<MountEntry>> read(const QString& path = QString::fromLatin1(kDefaultPath));
};

/// Tells when the mount table changes: the kernel marks the open mountinfo file with POLLPRI on every mount and
/// unmount, and the table is read again on each wake-up.
class MountTableWatcher final : public QObject {
    Q_OBJECT
public:
    explicit MountTableWatcher(const QString& path = QString::fromLatin1(MountTable::kDefaultPath),
                               QObject* parent = nullptr);
    ~MountTableWatcher() override;

    bool isWatching() const { return m_fd >= 0; }

Q_SIGNALS:
    void changed(const QList<qv::platform::MountEntry>& rows);

private:
    void wake();

    QString m_path;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace qv::platform
