#pragma once

#include <memory>

#include <QFuture>
#include <QObject>
#include <QStringList>

#include "QuorvelleCore/Documents/RecentFiles.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv {
class PreferenceWriter;
class PreferencesProviding;
}  // namespace qv

namespace qv::explorer {

class FileSystemService;

/// The recent files and folders every explorer window shares, mirrored in "explorer.recents.files" and
/// "explorer.recents.folders" (JSON lists of path strings, most recent first). Paths are standardized and compare
/// exactly. Main thread. Both records are loaded once at creation, through the same ordered writer as every later
/// write, so that no write overtakes the load; another process's list is adopted when its key is announced while
/// none of this store's own writes of that key is pending. Without preferences the lists live in memory only.
class RecentsStore final : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultLimit = RecentFiles::limit;

    /// A limit below 0 is 0.
    explicit RecentsStore(std::shared_ptr<PreferencesProviding> preferences, int limit = defaultLimit,
                          QObject* parent = nullptr);
    ~RecentsStore() override;

    const QStringList& files() const { return m_files.paths(); }
    const QStringList& folders() const { return m_folders.paths(); }
    int limit() const { return m_limit; }
    /// Trims both lists, storing each that lost entries.
    void setLimit(int limit);

    /// With a limit above 0: the standardized path first, an earlier occurrence removed, the list stored.
    void recordFolder(const QString& path);
    void recordFile(const QString& path);
    /// Drops the entries that no longer exist; finishes once the lists are updated (not yet stored).
    QFuture<void> prune(std::shared_ptr<const FileSystemService> fs);

    /// Finishes once no load or write of this store is outstanding.
    QFuture<void> settled();

Q_SIGNALS:
    void recentsChanged();

private:
    enum class Kind { files, folders };

    static QString key(Kind kind);
    RecentFiles& list(Kind kind) { return kind == Kind::files ? m_files : m_folders; }
    void load(Kind kind);
    void adopt(Kind kind, const QStringList& stored, bool mergeOwn);
    void announced(Kind kind);
    void record(Kind kind, const QString& path);
    void save(Kind kind);
    RecentFiles made(const QStringList& paths) const;

    std::shared_ptr<PreferencesProviding> m_preferences;
    PreferenceWriter* m_writer = nullptr;
    Subscription m_observation;
    int m_limit;
    RecentFiles m_files;
    RecentFiles m_folders;
};

}  // namespace qv::explorer
