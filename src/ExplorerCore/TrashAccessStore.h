#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QObject>
#include <QString>

#include "ExplorerCore/FileSystemError.h"
#include "ExplorerCore/TrashAccessStatus.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv {
class PreferenceWriter;
class PreferencesProviding;
}  // namespace qv

namespace qv::explorer {

/// One window's knowledge of whether the user's trash may be read, mirrored in the shared record
/// "explorer.trash.access" that the agent reads. Main thread. The record is loaded at creation and adopted while
/// no probe has concluded; a probe reads the trash folder's names on the I/O pool and writes the record only when
/// the status changes, in order, never before the load. Announcements of the key set the status from the record,
/// `unknown` when it was removed or cannot be read. There is no permission to grant on Linux: a probe is denied
/// only when the folder's own permissions forbid reading it.
class TrashAccessStore final : public QObject {
    Q_OBJECT

public:
    /// Reads a folder's names; only its failure counts. Runs on the I/O pool.
    using Reader = std::function<Expected<void, FileSystemError>(const QString& folder)>;

    TrashAccessStore(std::optional<QString> trash, std::shared_ptr<PreferencesProviding> preferences,
                     Reader reader = readNames, WallNow now = systemWallNow(), QObject* parent = nullptr);
    ~TrashAccessStore() override;

    /// Lists the folder with `opendir`; a failure is its errno through `DiskFileSystem::mapped`.
    static Expected<void, FileSystemError> readNames(const QString& folder);

    TrashAccessStatus status() const { return m_status; }
    /// Checks access again; gives the status after it. Without a trash folder, the current status at once.
    QFuture<TrashAccessStatus> probe();
    /// Finishes once no load or write of this store is outstanding.
    QFuture<void> settled();

Q_SIGNALS:
    void statusChanged(qv::explorer::TrashAccessStatus status);

private:
    void load();
    void observe();
    void setStatus(TrashAccessStatus status);
    void save();

    TrashAccessStatus m_status = TrashAccessStatus::unknown;
    std::optional<QString> m_trash;
    std::shared_ptr<PreferencesProviding> m_preferences;
    Reader m_reader;
    WallNow m_now;
    PreferenceWriter* m_writer = nullptr;
    Subscription m_observation;
};

}  // namespace qv::explorer
