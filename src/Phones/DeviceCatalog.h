#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "Phones/CameraDriver.h"
#include "PhonesCore/PhoneObject.h"
#include "PhonesCore/PhonePath.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::phones {

/// The phone backend's picture of one phone: the driver's last snapshot (which covers the first storage only and
/// may leave items out), what was learnt through MTP (folder listings, handles) and the backend's own edits. Paths
/// start with a storage's name. A plain value, read and changed by its owner alone; it never talks to the device
/// and none of its operations fails: unknown paths, handles and storages answer nothing or change nothing.
class DeviceCatalog final {
public:
    using PhonePath = phonescore::PhonePath;
    using PhoneObject = phonescore::PhoneObject;
    using Time = WallClock::time_point;

    struct Storage {
        quint32 id = 0;
        QString name;
        std::optional<quint64> capacity;
        std::optional<quint64> free;
        bool operator==(const Storage&) const = default;
    };

    /// One item of the loaded snapshot; a folder the catalogue added for a missing ancestor has id -1.
    struct Entry {
        qint64 id = -1;
        bool isFolder = false;
        std::optional<qint64> size;
        std::optional<Time> modified;
        std::optional<Time> created;
        quint32 ptpHandle = 0;  ///< 0: none
        bool operator==(const Entry&) const = default;
    };

    /// What `handle` answers for a storage's root: the MTP parent of a storage's top level.
    static constexpr quint32 storageRootHandle = 0xFFFFFFFF;

    /// Every storage but the first is listed through MTP from the start; folder dates wait for a load.
    explicit DeviceCatalog(QList<Storage> storages = {}, Time now = {});

    // ---- loading

    /// Replaces the snapshot part (entries and what derives from them) and sets `readAt`; remembered handles and
    /// MTP listings and markers stay. Items without components are skipped; a later item of one path replaces an
    /// earlier one; every missing ancestor below the storage's root gets a folder entry. Without storages only the
    /// snapshot tables are emptied.
    void load(const QList<CameraItemSnapshot>& items, Time now);
    /// The same storages (ids and names, in order) only take the new space figures; any other list drops every
    /// remembered handle and all MTP state. Entries stay until the next load.
    void replaceStorages(QList<Storage> storages);
    void updateSpace(quint32 storage, std::optional<quint64> capacity, std::optional<quint64> free);

    // ---- queries

    const QList<Storage>& storages() const { return m_storages; }
    Time readAt() const { return m_readAt; }
    /// The first storage named by the path's first component.
    std::optional<Storage> storage(const PhonePath& path) const;
    bool isStorageRoot(const PhonePath& path) const;
    bool isKnownFolder(const PhonePath& path) const;
    /// Marked itself, or the path or one of its ancestors lies in a subtree listed through MTP.
    bool isListedByMTP(const PhonePath& path) const;
    std::optional<Entry> entry(const PhonePath& path) const;
    /// None for handle 0.
    std::optional<Entry> entry(quint32 handle) const;
    /// `storageRootHandle` for a storage's root; else a remembered handle; else the handle of a file entry.
    std::optional<quint32> handle(const PhonePath& path) const;
    /// One folder per storage, in the storages' order.
    QList<PhoneObject> rootListing() const;
    /// The snapshot's children of a folder, in no defined order; MTP listings are not consulted.
    QList<PhoneObject> catalogChildren(const PhonePath& folder) const;
    /// Every object of the phone, the MTP listings replacing the snapshot's view of their folders, sorted by path
    /// (a folder before its contents).
    QList<PhoneObject> allObjects() const;
    /// A folder without its own modification date gets the newest date below it, or `readAt` when nothing below
    /// is dated.
    PhoneObject dated(PhoneObject object) const;

    // ---- what MTP work and the backend's edits teach it

    void remember(quint32 handle, const PhonePath& path);
    void markListedByMTP(const PhonePath& folder);
    /// The folder's children as read through MTP, replacing an earlier listing.
    void recordListing(const PhonePath& folder, QList<PhoneObject> children);
    /// Puts one object into its parent's listing (started from the snapshot's children when there is none).
    void record(const PhoneObject& object);
    /// Moves a path and everything below it; the new path is listed through MTP from then on. The moved object
    /// is not put into its new parent's listing (`record` does that). Paths of fewer than two components and a
    /// move below itself change nothing.
    void relocate(const PhonePath& from, const PhonePath& to);
    /// Removes a path and everything below it; the root path empties every path-keyed table.
    void forget(const PhonePath& path);

private:
    /// Every object the catalogue knows, before folder dating: the storages' roots, the snapshot's entries and the
    /// MTP listings, each path once.
    template <class Visit>
    void forEachUndated(Visit visit) const;
    void markOtherStorages();
    void rebuildIndex();
    void refreshFolderDates();
    PhoneObject objectOf(const PhonePath& path, const Entry& entry) const;

    QList<Storage> m_storages;
    QHash<PhonePath, Entry> m_entries;
    QHash<PhonePath, QList<PhonePath>> m_childrenIndex;
    QHash<quint32, PhonePath> m_handleIndex;
    QHash<PhonePath, quint32> m_handles;
    QSet<PhonePath> m_mtpFolders;
    QSet<PhonePath> m_mtpSubtrees;
    QHash<PhonePath, QList<PhoneObject>> m_mtpListings;
    QHash<PhonePath, Time> m_newestBelow;
    Time m_readAt;
};

}  // namespace qv::phones
