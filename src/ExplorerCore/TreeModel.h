#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QStringList>

#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/TreeNode.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/System/ConnectedPhone.h"

namespace qv {
class PreferenceWriter;
class PreferencesProviding;
}  // namespace qv

namespace qv::explorer {

class FileSystemService;
class RecentsStore;

/// The model of a window's navigation tree: one header per section (favorites, locations with This computer,
/// volumes, phones, recent files and folders) with the children the model builds, folders loaded lazily, the
/// favorites ("explorer.favorites", a JSON list of paths) and the remembered header expansion
/// ("explorer.tree.expansion", header id → Boolean). Main thread; disk reads run on the I/O pool. The settings
/// record is only kept here: the window's commit is its one writer.
class TreeModel final : public QObject {
    Q_OBJECT

public:
    using LocalizedFolderName = std::function<std::optional<QString>(const QString& path)>;
    /// A folder listing read less than this long ago is used again.
    static constexpr std::chrono::seconds listingReuse{2};
    static inline const QString favoritesKey = QStringLiteral("explorer.favorites");
    static inline const QString expansionKey = QStringLiteral("explorer.tree.expansion");

    TreeModel(std::shared_ptr<const FileSystemService> fs, QString machineName,
              std::shared_ptr<PreferencesProviding> preferences, RecentsStore* recents, ExplorerSettings settings,
              LocalizedFolderName localizedFolderName, std::optional<QString> trashURL, std::optional<QString> homeURL,
              SteadyNow now = systemSteadyNow(), QObject* parent = nullptr);
    ~TreeModel() override;

    const ExplorerSettings& settings() const { return m_settings; }
    /// Passes the recents limit on and rebuilds the roots when a recents section appears or goes.
    void setSettings(const ExplorerSettings& settings);
    const QHash<QString, bool>& rememberedExpansion() const { return m_expansion; }
    /// Stores the whole map when the state changed.
    void rememberExpansion(const QString& id, bool expanded);
    const std::optional<QString>& trashURL() const { return m_trash; }
    const QStringList& favorites() const { return m_favorites; }
    const QList<ConnectedPhone>& connectedPhones() const { return m_phones; }

    /// Finishes once the stored favorites, expansion and phones were read.
    QFuture<void> loaded();
    /// The section headers with their children, cached until the roots are invalidated or rebuilt. A load that
    /// an invalidation overtakes finishes without a result.
    QFuture<QList<TreeNode::Ptr>> roots();
    /// The cached roots, none before the first build.
    const std::optional<QList<TreeNode::Ptr>>& cachedRoots() const { return m_roots; }
    /// Cancels a running roots load and drops the roots and the nodes kept for reuse.
    void invalidateRoots();
    /// This computer under the locations header.
    static TreeNode::Ptr machineNode(const QList<TreeNode::Ptr>& roots);

    /// Reads the node's folder and replaces its children; a folder that cannot be read gets none and its error.
    QFuture<void> loadChildren(const TreeNode::Ptr& node);
    /// Looks again into the unread rows of the folder. Reads again every loaded node showing the folder (deep: and
    /// their loaded descendants), keeping the nodes of unchanged children; answers the nodes read again.
    QFuture<QList<TreeNode::Ptr>> reloadChildren(const QString& path, bool deep);
    /// Looks again into the folders of these rows that have not read theirs (rows shown again or pointed at):
    /// another program may have made or removed a folder in one since it was looked into, and no watch sees into a
    /// folder no row has read. Those whose answer changed are told by `subfoldersFound`.
    void lookAgainInto(const QList<TreeNode::Ptr>& nodes);
    /// Every loaded folder under the cached roots, once each.
    QStringList loadedFolderURLs() const;
    /// The names of every item of the folder (files and hidden items too) as last read for its rows; none when
    /// the tree has not read it.
    std::optional<QStringList> namesRead(const QString& path) const;

    std::optional<int> indexOfFavorite(const QString& path) const;
    void addFavorite(const QString& path);
    void moveFavorite(int from, int to);
    void removeFavorite(const QString& path);
    /// Finishes once the favorites writes asked for so far are done.
    QFuture<void> favoritesSettled();
    /// The localized folder name, else the last component.
    QString displayTitle(const QString& path) const;

Q_SIGNALS:
    void favoritesChanged(const QStringList& favorites);
    void recentsChanged();
    void connectedPhonesChanged(const QList<qv::ConnectedPhone>& phones);
    /// The cached roots were dropped; the view asks for them again.
    void rootsChanged();
    /// A look into these unread folders found which folders they hold: their rows may lose or gain their arrow.
    void subfoldersFound(const QList<qv::explorer::TreeNode::Ptr>& nodes);

private:
    struct Listing {
        SteadyClock::time_point readAt;
        std::optional<QList<FileEntry>> entries;
        std::optional<FileSystemError> error;
    };
    struct Sources {
        QList<FileEntry> homes;
        QList<FileEntry> volumes;
        std::optional<QStringList> defaultFavorites;
    };

    void readRecord(const QString& key, std::function<void(const std::optional<QByteArray>&)> adopt);
    void adoptFavorites(const std::optional<QByteArray>& bytes);
    void adoptExpansion(const std::optional<QByteArray>& bytes);
    void adoptPhones(const std::optional<QByteArray>& bytes);
    void announced(const QString& key);
    void rebuildRoots();
    QList<TreeNode::Ptr> build(const Sources& sources);
    TreeNode::Ptr reused(TreeNode::Ptr made);
    void apply(const TreeNode::Ptr& node, const Listing& listing);
    void setFavorites(QStringList favorites, bool store);
    QList<TreeNode::Ptr> nodesShowing(const QString& path, bool deep) const;
    /// Looks off the main thread into each unread folder among `nodes` that was not looked into yet (`again`: into
    /// those too, telling only an answer that changed).
    void probeSubfolders(const QList<TreeNode::Ptr>& nodes, bool again = false);
    /// Forgets what the unread rows of the folder found and looks again.
    void lookAgainInto(const QString& path);
    static Listing read(const FileSystemService& fs, const QString& path, SteadyClock::time_point at,
                        std::stop_token stop);

    std::shared_ptr<const FileSystemService> m_fs;
    QString m_machineName;
    std::shared_ptr<PreferencesProviding> m_preferences;
    PreferenceWriter* m_writer = nullptr;
    Subscription m_observation;
    RecentsStore* m_recents;
    ExplorerSettings m_settings;
    LocalizedFolderName m_localizedFolderName;
    std::optional<QString> m_trash;
    std::optional<QString> m_home;
    SteadyNow m_now;

    QStringList m_favorites;
    bool m_favoritesStored = false;
    QHash<QString, bool> m_expansion;
    QList<ConnectedPhone> m_phones;
    int m_pendingReads = 0;
    QList<std::shared_ptr<QPromise<void>>> m_loadWaiters;

    std::optional<QList<TreeNode::Ptr>> m_roots;
    QHash<QString, TreeNode::Ptr> m_reusable;
    quint64 m_generation = 0;
    std::shared_ptr<QPromise<QList<TreeNode::Ptr>>> m_rootsLoad;
    std::shared_ptr<std::stop_source> m_rootsStop;
    QHash<QString, Listing> m_listings;
    std::stop_source m_probesStop;
};

}  // namespace qv::explorer
