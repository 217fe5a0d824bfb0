#pragma once

#include <memory>

#include <QFuture>
#include <QObject>

#include "ExplorerCore/TrashOrigins.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv {
class PreferenceWriter;
class PreferencesProviding;
}  // namespace qv

namespace qv::explorer {

/// One window's view of the trash origins, mirrored in the shared record "explorer.trash.origins". Main thread.
/// The record is loaded once at creation: pairs recorded meanwhile are merged in as the newest and the merged
/// record written back. Every change writes the whole record, in order, through one `PreferenceWriter`, never
/// before the load. Another writer's record is adopted as a whole when its key is announced while none of this
/// store's own writes is pending; a record that cannot be read at such an announcement ends the following for
/// good (this store's own writes go on). Without preferences the record lives in memory only. A store destroyed
/// with a write still queued drops it: callers that must keep it wait for `settled()` first.
class TrashOriginsStore final : public QObject {
    Q_OBJECT

public:
    explicit TrashOriginsStore(std::shared_ptr<PreferencesProviding> preferences, QObject* parent = nullptr);
    ~TrashOriginsStore() override;

    const TrashOrigins& origins() const { return m_origins; }

    /// Nothing at all for an empty list.
    void record(const QList<TrashedItem>& items);
    void forget(const QStringList& inTrash);
    void removeAll();
    /// Saved only when the record changed.
    void prune(const QStringList& keeping);
    void prune(const QStringList& keeping, const QStringList& within);

    /// Finishes once no load or write of this store is outstanding.
    QFuture<void> settled();
    /// Whether outside changes are still followed.
    bool isFollowing() const { return m_observation.isActive(); }

Q_SIGNALS:
    void originsChanged();

private:
    void load();
    void adoptLoaded(const std::optional<QByteArray>& bytes);
    void observe();
    void announced();
    void change(TrashOrigins next);
    // Written even when unchanged, as a non-empty record or forget asks.
    void replaceAndSave(TrashOrigins next);
    void save();

    TrashOrigins m_origins;
    std::shared_ptr<PreferencesProviding> m_preferences;
    PreferenceWriter* m_writer = nullptr;
    Subscription m_observation;
};

}  // namespace qv::explorer
