#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <QJsonValue>
#include <QObject>

#include "QuorvelleCore/Settings/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

/// One defaults domain: an SQLite file `<folder>/<domain>.sqlite` (folder 0700, file 0600, WAL, busy
/// timeout) shared by every process of the user that opens the same domain. Each value keeps its kind:
/// bytes written with `set` are data; property-list values written with `setObject` are not, and read
/// as absent through `data`.
///
/// Links above the file (a linked `~/.config`, a dotfiles-managed folder) are followed; the file itself
/// must not be a link. The folder and the file must belong to the user: another owner is refused, and a
/// folder of ours open to others is set back to 0700. A file the user may read but not write (or one in a
/// folder that cannot be written) is opened read-only: its values read, every write fails.
///
/// Opening never switches to another domain. A file that SQLite reports as corrupt or as not a database,
/// at opening or at any later read or write, is moved aside together with its -wal and -shm files (never
/// deleted), a fresh file is made and every row still readable in the old one is copied into it. Every
/// process holds a shared lock on the folder while it reads, writes or opens the file, and the move takes it
/// exclusively after folding the write-ahead log into the file: no write reported done lands in a file that
/// is being moved, and no fresh file meets the old one's companions. A file that cannot be opened for another reason (permissions,
/// owner, busy, disk full) is reported and left alone, and the object then keeps its values in memory for
/// the rest of its life. Before each read and write the object checks that the file at the path is still
/// the one it opened (device and inode) and opens the path again when it was removed or replaced.
class UserDefaults final : public QObject, public KeyValueStore {
    Q_OBJECT

public:
    /// The suite's shared domain; also the agent's bundle identifier.
    static inline const QString rerurDomain = QStringLiteral("app.quorvelle.rerur");
    /// The largest value a key may hold, in stored bytes: larger writes fail, larger stored values read as
    /// absent, so that no caller decodes a record of unbounded size.
    static constexpr qsizetype maximumRecordSize = 4 * 1024 * 1024;
    /// How long a write waits for another connection's write to end before it fails.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{10'000};

    /// `$XDG_CONFIG_HOME/quorvelle` (`~/.config/quorvelle` when the variable is unset or relative).
    static QString defaultFolder();
    /// Opens (or creates) the domain's file in `folder`. A domain name other than letters, digits,
    /// '.', '-' and '_' (not starting with '.') is refused with a log line and runs in memory.
    static std::shared_ptr<UserDefaults> open(const QString& domain, const QString& folder = defaultFolder(),
                                              std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    /// The shared suite domain for a process with that bundle identifier. The agent's own domain is the
    /// suite domain, so every process gets the same file.
    static std::shared_ptr<UserDefaults> sharedRerurDefaults(const QString& bundleIdentifier);

    ~UserDefaults() override;

    QString domain() const { return m_domain; }
    QString filePath() const { return m_path; }
    /// False when the file could not be opened and values live in memory only; true for a read-only file.
    bool isPersistent() const override;

    std::optional<QByteArray> data(const QString& key) const override;
    [[nodiscard]] bool set(const std::optional<QByteArray>& bytes, const QString& key) override;
    /// Every process of the user that opens the domain shares its file; `didChange` is what is observed.
    bool isSharedAcrossProcesses() const override { return true; }
    Subscription observeWrites(QObject* context, std::function<void()> handler) override;

    /// Values of other kinds (numbers, strings, lists: what other components write, such as
    /// "AppleLanguages"), carried as JSON. Data values read as absent here.
    std::optional<QJsonValue> object(const QString& key) const;
    [[nodiscard]] bool setObject(const std::optional<QJsonValue>& value, const QString& key);

Q_SIGNALS:
    /// After every successful write through this object, emitted on the writing thread.
    void didChange();

private:
    enum class Kind : int { data = 0, object = 1 };
    struct Entry {
        Kind kind;
        QByteArray bytes;
    };

    UserDefaults(QString domain, QString folder, QString path, std::chrono::milliseconds busyTimeout);
    bool openFile() const;
    bool tryOpen(const QString& openPath, int& sqliteCode, QString& problem) const;
    bool moveAside(const QString& problem, QString& movedTo) const;
    void copyReadableRows(const QString& from) const;
    bool lockFolder(int mode) const;
    void unlockFolder() const;
    bool isCurrentFile() const;
    void reopenIfReplaced() const;
    bool recoverFromCorruption(const QString& problem) const;
    void closeDatabase(bool keepCompanions = false) const;
    int step(sqlite3_stmt* statement, const QByteArray& key, const Entry* entry) const;
    std::optional<Entry> read(const QString& key) const;
    bool write(const QString& key, const std::optional<Entry>& entry);

    const QString m_domain;
    const QString m_folder;
    const QString m_path;
    const int m_busyTimeoutMs;
    mutable std::mutex m_lock;
    // Reads, too, may find the file replaced or damaged and open the path again.
    mutable sqlite3* m_db = nullptr;
    mutable sqlite3_stmt* m_select = nullptr;
    mutable sqlite3_stmt* m_upsert = nullptr;
    mutable sqlite3_stmt* m_delete = nullptr;
    mutable int m_folderFd = -1;   // the real folder, locked with flock(2) around every use of the file
    mutable int m_folderLock = 0;  // LOCK_SH or LOCK_EX while held
    mutable std::pair<unsigned long, unsigned long> m_fileIdentity{};  // device and inode of the file last opened
    std::map<QString, Entry> m_memory;                                 // only when the file could not be opened
    mutable std::set<QString> m_oversizeReported;                      // keys whose stored value was too large
};

}  // namespace qv
