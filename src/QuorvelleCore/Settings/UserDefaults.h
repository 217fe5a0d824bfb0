#pragma once

#include <map>
#include <memory>
#include <mutex>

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
/// Opening never switches to another domain. A file that SQLite reports as corrupt or as not a database
/// is moved aside together with its -wal and -shm files (never deleted) and a fresh file is made; a file
/// that cannot be opened for another reason (permissions, busy, disk full) is reported and left alone,
/// and the object then keeps its values in memory for the rest of its life.
class UserDefaults final : public QObject, public KeyValueStore {
    Q_OBJECT

public:
    /// The suite's shared domain; also the agent's bundle identifier.
    static inline const QString rerurDomain = QStringLiteral("app.quorvelle.rerur");

    /// `$XDG_CONFIG_HOME/quorvelle` (`~/.config/quorvelle` when the variable is unset or relative).
    static QString defaultFolder();
    /// Opens (or creates) the domain's file in `folder`. A domain name other than letters, digits,
    /// '.', '-' and '_' (not starting with '.') is refused with a log line and runs in memory.
    static std::shared_ptr<UserDefaults> open(const QString& domain, const QString& folder = defaultFolder());
    /// The shared suite domain for a process with that bundle identifier. The agent's own domain is the
    /// suite domain, so every process gets the same file.
    static std::shared_ptr<UserDefaults> sharedRerurDefaults(const QString& bundleIdentifier);

    ~UserDefaults() override;

    QString domain() const { return m_domain; }
    QString filePath() const { return m_path; }
    /// False when the file could not be opened and values live in memory only.
    bool isPersistent() const;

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

    UserDefaults(QString domain, QString path);
    void openFile();
    bool tryOpen(int& sqliteCode, QString& problem);
    void moveAside(const QString& problem);
    void closeDatabase();
    std::optional<Entry> read(const QString& key) const;
    bool write(const QString& key, const std::optional<Entry>& entry);

    const QString m_domain;
    const QString m_path;
    mutable std::mutex m_lock;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    std::map<QString, Entry> m_memory;                         // only when the file could not be opened
    std::pair<unsigned long, unsigned long> m_fileIdentity{};  // device and inode of the file last opened
};

}  // namespace qv
