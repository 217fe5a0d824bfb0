#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QObject>
#include <QStringList>

#include "ExplorerCore/FolderTemplate.h"
#include "ExplorerCore/FolderTemplateRecord.h"
#include "ExplorerCore/ResolvedFolderTemplate.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv {
class PreferenceWriter;
class PreferencesProviding;
}  // namespace qv

namespace qv::explorer {

class FileSystemService;
class FolderTemplateAttributes;

/// The per-folder templates and sorts of every window. A folder's record lives in its extended attribute; where
/// that cannot be written (no permission, a read-only volume, no attribute support) it goes to the shared fallback
/// list "explorer.folderTemplates.fallback" instead, a JSON array of {"path", "template", "sort"}. For one folder
/// the attribute wins. The list is loaded once at creation, written in order after each change and read again
/// when another process announces it. Without preferences it lives in memory only.
///
/// Reads are safe on any thread; changes and `apply`'s end belong to the store's thread (the main thread).
/// A template is inherited by the folders below its folder, but not across a mount point: a volume's folders
/// never take a template from the folder it is mounted on.
class FolderTemplateStore final : public QObject {
    Q_OBJECT

public:
    struct Lookup {
        std::optional<ResolvedFolderTemplate> resolved;
        std::optional<ListingSortOrder> ownSort;
        bool operator==(const Lookup&) const = default;
    };
    /// The mount points of the system, none when they cannot be read.
    using MountPoints = std::function<std::optional<QStringList>()>;
    using Progress = std::function<void(int handled)>;

    static QString fallbackKey() { return QStringLiteral("explorer.folderTemplates.fallback"); }
    /// The mount table of this process.
    static std::optional<QStringList> systemMountPoints();

    FolderTemplateStore(std::shared_ptr<const FolderTemplateAttributes> attributes,
                        std::shared_ptr<PreferencesProviding> preferences, MountPoints mountPoints = systemMountPoints,
                        QObject* parent = nullptr);
    ~FolderTemplateStore() override;

    /// Finishes once the fallback list has been loaded.
    QFuture<void> loaded() const;
    /// Finishes once no load or write of the list is outstanding.
    QFuture<void> settled();

    /// The template recorded on the folder itself.
    std::optional<FolderTemplate> templateAt(const QString& folder) const;
    /// The sort recorded on the folder itself.
    std::optional<ListingSortOrder> sortAt(const QString& folder) const;
    /// The template in force: the nearest record with a template on the folder or above it, up to the mount point
    /// of the folder's file system.
    std::optional<ResolvedFolderTemplate> resolve(const QString& folder) const;
    /// `resolve` and `sortAt` read on the I/O pool.
    QFuture<Lookup> lookup(const QString& folder) const;

    /// Records the template (none removes it), keeping the folder's sort; a record left empty is removed.
    [[nodiscard]] Expected<void, SuiteError> set(std::optional<FolderTemplate> value, const QString& folder);
    /// Records the sort (none removes it), keeping the folder's template.
    [[nodiscard]] Expected<void, SuiteError> setSort(std::optional<ListingSortOrder> sort, const QString& folder);
    /// Removes the folder's record from the attribute and the list; fails when the attribute stays for a reason
    /// the list does not stand in for.
    [[nodiscard]] Expected<void, SuiteError> clear(const QString& folder);

    /// Writes the template, with the folder's own sort, to every folder below it, breadth first on the I/O pool
    /// (symbolic links and packages are not entered; folders that cannot be listed are skipped). `progress` is
    /// called on the pool with the count handled so far after each listed folder. Stopping the job ends the walk
    /// as cancelled. The folders that fell back join the list when the walk ends.
    IoJob<SubfolderApplyReport> apply(FolderTemplate value, const QString& folder,
                                      std::shared_ptr<const FileSystemService> fs, Progress progress = {});

Q_SIGNALS:
    /// The fallback list changed: loaded, edited here or adopted from another process.
    void fallbackChanged();

private:
    struct State;
    using Fallback = QHash<QString, FolderTemplateRecord>;

    [[nodiscard]] Expected<void, SuiteError> store(const QString& folder, const FolderTemplateRecord& record);
    void changeFallback(const QString& folder, const std::optional<FolderTemplateRecord>& record);
    void load();
    void adoptLoaded(const std::optional<QByteArray>& bytes);
    void announced();
    void save();

    std::shared_ptr<State> m_state;
    std::shared_ptr<PreferencesProviding> m_preferences;
    PreferenceWriter* m_writer = nullptr;
    Subscription m_observation;
    QFuture<void> m_loaded;
    bool m_isLoaded = false;
    QSet<QString> m_changedBeforeLoad;
};

}  // namespace qv::explorer
