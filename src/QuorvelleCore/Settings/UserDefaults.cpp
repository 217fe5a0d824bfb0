#include "QuorvelleCore/Settings/UserDefaults.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv {
namespace {

QString errnoText(int error)
{
    return QStringLiteral("%1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString sqliteText(sqlite3* db, int code)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return QStringLiteral("%1: %2").arg(code).arg(QString::fromUtf8(message));
}

/// The same words the session key uses for a folder or file of another user.
QString foreignOwnerText(uid_t owner)
{
    return QStringLiteral("%1: de outro dono (uid %2)").arg(EACCES).arg(owner);
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

bool isCorruption(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

/// A name that is a file name of its own in the settings folder: letters, digits, '_', '-' and '.' (not first).
bool isValidDomain(const QString& domain)
{
    if (domain.isEmpty() || domain.size() > 200)
        return false;
    for (qsizetype i = 0; i < domain.size(); ++i) {
        const char16_t c = domain.at(i).unicode();
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                           || c == u'_' || c == u'-';
        if (!plain && (c != u'.' || i == 0))
            return false;
    }
    return true;
}

/// Makes each missing folder of `path` with mode 0700 and answers the folder's real path: links above the
/// file are the user's layout. A folder of another user is refused; ours, open to others, is tightened.
std::optional<QString> privateFolder(const QString& domain, const QString& path, QString& problem)
{
    const QByteArray native = qv::FileNameCodec::encode(QDir::cleanPath(path));
    qsizetype from = 1;
    while (true) {
        const qsizetype slash = native.indexOf('/', from);
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            problem = errnoText(errno);
            return std::nullopt;
        }
        if (slash < 0)
            break;
        from = slash + 1;
    }
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved) {
        problem = errnoText(errno);
        return std::nullopt;
    }
    const QByteArray real(resolved);
    std::free(resolved);
    struct stat st {};
    if (::lstat(real.constData(), &st) != 0) {
        problem = errnoText(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        problem = errnoText(ENOTDIR);
        return std::nullopt;
    }
    if (st.st_uid != ::geteuid()) {
        problem = foreignOwnerText(st.st_uid);
        return std::nullopt;
    }
    if ((st.st_mode & 077) != 0) {
        // Only a read-only mount keeps an owner from fixing the mode, and there nobody can write either.
        if (::chmod(real.constData(), 0700) == 0)
            qCWarning(lcSettings).noquote()
                << QStringLiteral("domínio %1: a pasta %2 tinha permissões %3, abertas demais; voltou a 0700")
                       .arg(domain, path, modeText(st.st_mode));
        else
            qCWarning(lcSettings).noquote()
                << QStringLiteral("domínio %1: a pasta %2 tem permissões %3, abertas demais, e não voltou a 0700 (%4)")
                       .arg(domain, path, modeText(st.st_mode), errnoText(errno));
    }
    return qv::FileNameCodec::decode(real);
}

/// rename(2) that never replaces an existing file.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
}

/// Whether this process may do `mode` to `path`, judged with its effective ids; the failure's errno otherwise.
int accessError(const QByteArray& path, int mode)
{
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

/// An SQLite URI for a file opened read-only that nothing may change meanwhile.
QByteArray immutableUri(const QByteArray& path)
{
    return "file:" + path.toPercentEncoding("/") + "?immutable=1";
}

}  // namespace

QString UserDefaults::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    return base + QStringLiteral("/quorvelle");
}

std::shared_ptr<UserDefaults> UserDefaults::open(const QString& domain, const QString& folder,
                                                 std::chrono::milliseconds busyTimeout)
{
    if (!isValidDomain(domain)) {
        qCCritical(lcSettings).noquote()
            << QStringLiteral("domínio '%1': nome inválido; as preferências desta sessão ficam só na memória")
                   .arg(domain);
        return std::shared_ptr<UserDefaults>(new UserDefaults(domain, QString(), QString(), busyTimeout));
    }
    std::shared_ptr<UserDefaults> defaults(
        new UserDefaults(domain, folder, folder + QLatin1Char('/') + domain + QStringLiteral(".sqlite"), busyTimeout));
    std::lock_guard lock(defaults->m_lock);
    defaults->openFile();
    defaults->unlockFolder();
    return defaults;
}

std::shared_ptr<UserDefaults> UserDefaults::sharedRerurDefaults(const QString& bundleIdentifier)
{
    // The agent's standard domain is the suite domain itself; every other process opens it by name.
    // Either way it is the same file, and a failure never falls back to another domain.
    Q_UNUSED(bundleIdentifier);
    return open(rerurDomain);
}

UserDefaults::UserDefaults(QString domain, QString folder, QString path, std::chrono::milliseconds busyTimeout)
    : m_domain(std::move(domain)), m_folder(std::move(folder)), m_path(std::move(path)),
      m_busyTimeoutMs(int(std::clamp<std::chrono::milliseconds::rep>(busyTimeout.count(), 0, INT_MAX)))
{
}

UserDefaults::~UserDefaults()
{
    std::lock_guard lock(m_lock);
    closeDatabase();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool UserDefaults::isPersistent() const
{
    std::lock_guard lock(m_lock);
    return m_db != nullptr;
}

bool UserDefaults::openFile() const
{
    QString problem;
    const auto folder = privateFolder(m_domain, m_folder, problem);
    if (!folder) {
        qCCritical(lcSettings).noquote()
            << QStringLiteral(
                   "domínio %1: não foi possível abrir %2 (%3); as preferências desta sessão ficam só na memória")
                   .arg(m_domain, m_folder, problem);
        return false;
    }
    if (m_folderFd < 0)
        m_folderFd = ::open(qv::FileNameCodec::encode(*folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opening may make the file: never while another process moves a damaged one aside. When the lock cannot
    // be had, opening goes on as it would without one.
    if (!m_folderLock)
        lockFolder(LOCK_SH);
    // SQLite refuses a link anywhere on the path it is given; the real folder has none.
    const QString openPath = *folder + QLatin1Char('/') + m_domain + QStringLiteral(".sqlite");
    int code = SQLITE_OK;
    if (tryOpen(openPath, code, problem))
        return true;
    if (isCorruption(code) && lockFolder(LOCK_EX)) {
        QString aside;
        if (moveAside(problem, aside) && tryOpen(openPath, code, problem)) {
            if (!aside.isEmpty())
                copyReadableRows(aside);
            return true;
        }
    }
    qCCritical(lcSettings).noquote()
        << QStringLiteral(
               "domínio %1: não foi possível abrir %2 (%3); as preferências desta sessão ficam só na memória")
               .arg(m_domain, m_path, problem);
    return false;
}

bool UserDefaults::tryOpen(const QString& openPath, int& sqliteCode, QString& problem) const
{
    sqliteCode = SQLITE_OK;
    const QByteArray native = qv::FileNameCodec::encode(openPath);
    const QByteArray folder = native.left(native.lastIndexOf('/'));

    // Made 0600 before SQLite sees it, so that its -wal and -shm (made with the file's mode) are private too.
    // An existing file is only looked at: closing a descriptor of it would drop this process's locks on it.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    const int createError = fd >= 0 ? 0 : errno;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        problem = errnoText(createError && createError != EEXIST ? createError : errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        problem = errnoText(ELOOP);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = errnoText(EINVAL);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        problem = foreignOwnerText(st.st_uid);
        return false;
    }
    if ((st.st_mode & 077) != 0)
        ::chmod(native.constData(), st.st_mode & 0700);
    m_fileIdentity = {static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)};

    if (const int readError = accessError(native, R_OK)) {
        problem = errnoText(readError);
        return false;
    }
    int writeError = accessError(native, W_OK);
    if (!writeError)
        writeError = accessError(folder, W_OK | X_OK);
    const bool readOnly = writeError != 0;

    QByteArray target = native;
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (!readOnly) {
        flags |= SQLITE_OPEN_READWRITE;
    } else {
        flags |= SQLITE_OPEN_READONLY;
        // Reading a WAL file needs its -shm: one made here would keep the file read-only after its mode is
        // fixed. Without both companions everything is in the file itself, and nobody can write it through
        // SQLite either, so it is read as unchanging.
        if (!QFile::exists(openPath + QStringLiteral("-wal")) || !QFile::exists(openPath + QStringLiteral("-shm"))) {
            flags |= SQLITE_OPEN_URI;
            target = immutableUri(native);
        }
        qCWarning(lcSettings).noquote()
            << QStringLiteral(
                   "domínio %1: %2 só pode ser lido (%3); os valores guardados são lidos e as gravações falham")
                   .arg(m_domain, m_path, errnoText(writeError));
    }
    int rc = sqlite3_open_v2(target.constData(), &m_db, flags, nullptr);
    auto fail = [&](int code) {
        sqliteCode = code;
        problem = sqliteText(m_db, code);
        closeDatabase(true);
        return false;
    };
    if (rc != SQLITE_OK)
        return fail(rc);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    // Closing the last connection would otherwise delete a -wal and -shm it cannot use: those of a
    // corrupt file must be moved aside with it, never lost.
    int persistWal = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);

    if (!readOnly) {
        // journal_mode answers with a row; the others are plain statements.
        sqlite3_stmt* pragma = nullptr;
        rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &pragma, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(pragma);
            if (rc == SQLITE_ROW || rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(pragma);
        if (rc != SQLITE_OK)
            return fail(rc);
        rc = sqlite3_exec(m_db,
                          "PRAGMA synchronous=NORMAL;"
                          "CREATE TABLE IF NOT EXISTS defaults("
                          " key TEXT PRIMARY KEY NOT NULL,"
                          " kind INTEGER NOT NULL,"
                          " value BLOB NOT NULL) WITHOUT ROWID;",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return fail(rc);
    }
    // A value over the bound is never loaded: length() of a column reads only its size.
    const QByteArray select = "SELECT kind, length(value), CASE WHEN length(value) <= "
                              + QByteArray::number(maximumRecordSize) + " THEN value END FROM defaults WHERE key = ?1";
    rc = sqlite3_prepare_v3(m_db, select.constData(), -1, SQLITE_PREPARE_PERSISTENT, &m_select, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(m_db,
                                "INSERT INTO defaults(key, kind, value) VALUES(?1, ?2, ?3)"
                                " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                                -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(m_db, "DELETE FROM defaults WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &m_delete,
                                nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    // A readable file: its companions may go away on close as usual.
    persistWal = 0;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
    return true;
}

bool UserDefaults::moveAside(const QString& problem, QString& movedTo) const
{
    movedTo.clear();
    // Another process may have moved the bad file already and made a fresh one: never move that.
    if (!isCurrentFile())
        return true;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside;
    const auto taken = [](const QString& path) {
        struct stat st {};
        return ::lstat(qv::FileNameCodec::encode(path).constData(), &st) == 0 || errno != ENOENT;
    };
    for (int attempt = 0; attempt < 100 && aside.isEmpty(); ++attempt) {
        const QString name =
            m_path + QStringLiteral(".corrupt-") + stamp + (attempt ? QStringLiteral("-%1").arg(attempt) : QString());
        if (!taken(name) && !taken(name + QStringLiteral("-wal")) && !taken(name + QStringLiteral("-shm")))
            aside = name;
    }
    if (aside.isEmpty())
        return false;
    // The companions go first and under the same new name, so SQLite pairs them again: a process that stops
    // between the renames leaves the main file, its log folded in, and never a fresh file beside old companions.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString from = m_path + QLatin1String(suffix);
        if (QFile::exists(from)
            && !renameNoReplace(qv::FileNameCodec::encode(from),
                                qv::FileNameCodec::encode(QString(aside + QLatin1String(suffix))))) {
            qCCritical(lcSettings).noquote()
                << QStringLiteral("domínio %1: %2 está corrompido (%3) e %4 não pôde ser movido (%5)")
                       .arg(m_domain, m_path, problem, from, errnoText(errno));
            return false;
        }
    }
    if (!renameNoReplace(qv::FileNameCodec::encode(m_path), qv::FileNameCodec::encode(aside))) {
        if (errno == ENOENT)
            return true;  // another process moved it first; a fresh file is made next
        qCCritical(lcSettings).noquote() << QStringLiteral(
                                                "domínio %1: %2 está corrompido (%3) e não pôde ser movido (%4)")
                                                .arg(m_domain, m_path, problem, errnoText(errno));
        return false;
    }
    qCCritical(lcSettings).noquote()
        << QStringLiteral("domínio %1: %2 não é um banco de dados legível (%3); movido para %4 e recriado")
               .arg(m_domain, m_path, problem, aside);
    movedTo = aside;
    return true;
}

bool UserDefaults::isCurrentFile() const
{
    struct stat st {};
    return ::lstat(qv::FileNameCodec::encode(m_path).constData(), &st) == 0 && st.st_dev == m_fileIdentity.first
           && st.st_ino == m_fileIdentity.second;
}

void UserDefaults::reopenIfReplaced() const
{
    if (!m_db || isCurrentFile())
        return;
    // Writes into a file that is no longer at the path would be reported done and never read again.
    qCWarning(lcSettings).noquote()
        << QStringLiteral("domínio %1: %2 não é mais o arquivo aberto (removido ou trocado); aberto de novo")
               .arg(m_domain, m_path);
    // SQLite leaves alone the -wal and -shm names of a file that has moved: they may be the new file's.
    closeDatabase();
    openFile();
}

bool UserDefaults::recoverFromCorruption(const QString& problem) const
{
    // Every other process waits at the lock and keeps its writes until the file at the path is the fresh one.
    if (!lockFolder(LOCK_EX))
        return false;
    // Writes other processes reported done may still be in the log only: folded into the file, they move with it.
    if (m_db && isCurrentFile())
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    closeDatabase(true);
    QString aside;
    if (moveAside(problem, aside)) {
        const bool opened = openFile();
        if (opened && !aside.isEmpty())
            copyReadableRows(aside);
        return opened;
    }
    qCCritical(lcSettings).noquote()
        << QStringLiteral(
               "domínio %1: não foi possível abrir %2 (%3); as preferências desta sessão ficam só na memória")
               .arg(m_domain, m_path, problem);
    return false;
}

void UserDefaults::closeDatabase(bool keepCompanions) const
{
    sqlite3_finalize(m_select);
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    m_select = m_upsert = m_delete = nullptr;
    if (!m_db)
        return;
    if (keepCompanions) {
        int persistWal = 1;
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int UserDefaults::step(sqlite3_stmt* statement, const QByteArray& key, const Entry* entry) const
{
    sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    if (entry) {
        sqlite3_bind_int(statement, 2, int(entry->kind));
        sqlite3_bind_blob(statement, 3, entry->bytes.constData(), int(entry->bytes.size()), SQLITE_STATIC);
    }
    return sqlite3_step(statement);
}

std::optional<UserDefaults::Entry> UserDefaults::read(const QString& key) const
{
    std::lock_guard lock(m_lock);
    // A read goes on without the lock when it cannot be had, as it did before any lock.
    lockFolder(LOCK_SH);
    const auto release = qScopeGuard([this] { unlockFolder(); });
    reopenIfReplaced();
    if (!m_db) {
        const auto it = m_memory.find(key);
        return it == m_memory.end() ? std::nullopt : std::optional<Entry>(it->second);
    }
    const QByteArray utf8 = key.toUtf8();
    int rc = step(m_select, utf8, nullptr);
    if (isCorruption(rc)) {
        const QString problem = sqliteText(m_db, rc);
        sqlite3_reset(m_select);
        if (!recoverFromCorruption(problem))
            return std::nullopt;
        rc = step(m_select, utf8, nullptr);
    }
    std::optional<Entry> result;
    if (rc == SQLITE_ROW) {
        const qint64 stored = sqlite3_column_int64(m_select, 1);
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(m_select, 2));
        const int size = sqlite3_column_bytes(m_select, 2);
        if (stored > maximumRecordSize || size > maximumRecordSize) {
            if (m_oversizeReported.insert(key).second)
                qCCritical(lcSettings).noquote()
                    << QStringLiteral(
                           "domínio %1: a chave %2 guarda %3 bytes, acima do limite de %4; lida como ausente")
                           .arg(m_domain, key)
                           .arg(std::max<qint64>(stored, size))
                           .arg(maximumRecordSize);
        } else {
            result = Entry{Kind(sqlite3_column_int(m_select, 0)), QByteArray(blob ? blob : "", size)};
        }
    } else if (rc != SQLITE_DONE) {
        qCCritical(lcSettings).noquote()
            << QStringLiteral("domínio %1: falha ao ler a chave %2 (%3)").arg(m_domain, key, sqliteText(m_db, rc));
    }
    sqlite3_reset(m_select);
    sqlite3_clear_bindings(m_select);
    return result;
}

bool UserDefaults::write(const QString& key, const std::optional<Entry>& entry)
{
    if (entry && entry->bytes.size() > maximumRecordSize) {
        qCCritical(lcSettings).noquote()
            << QStringLiteral("domínio %1: a chave %2 não foi gravada: %3 bytes, acima do limite de %4")
                   .arg(m_domain, key)
                   .arg(entry->bytes.size())
                   .arg(maximumRecordSize);
        return false;
    }
    {
        std::lock_guard lock(m_lock);
        // Without the lock a write could land in a file being moved aside: it fails instead.
        if (!lockFolder(LOCK_SH))
            return false;
        const auto release = qScopeGuard([this] { unlockFolder(); });
        reopenIfReplaced();
        if (!m_db) {
            if (entry)
                m_memory.insert_or_assign(key, *entry);
            else
                m_memory.erase(key);
        } else {
            const QByteArray utf8 = key.toUtf8();
            const Entry* value = entry ? &*entry : nullptr;
            auto run = [&] {
                sqlite3_stmt* statement = entry ? m_upsert : m_delete;
                const int rc = step(statement, utf8, value);
                const QString problem = rc == SQLITE_DONE ? QString() : sqliteText(m_db, rc);
                sqlite3_reset(statement);
                sqlite3_clear_bindings(statement);
                return std::pair(rc, problem);
            };
            auto [rc, problem] = run();
            if (isCorruption(rc)) {
                // The value goes into the fresh file; the damaged one keeps everything else, moved aside.
                if (!recoverFromCorruption(problem))
                    return false;
                std::tie(rc, problem) = run();
            }
            if (rc != SQLITE_DONE) {
                qCCritical(lcSettings).noquote()
                    << QStringLiteral("domínio %1: falha ao gravar a chave %2 (%3)").arg(m_domain, key, problem);
                return false;
            }
        }
    }
    Q_EMIT didChange();
    return true;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    auto entry = read(key);
    if (!entry || entry->kind != Kind::data)
        return std::nullopt;
    return std::move(entry->bytes);
}

bool UserDefaults::set(const std::optional<QByteArray>& bytes, const QString& key)
{
    return write(key, bytes ? std::optional<Entry>(Entry{Kind::data, *bytes}) : std::nullopt);
}

Subscription UserDefaults::observeWrites(QObject* context, std::function<void()> handler)
{
    return Subscription(connect(this, &UserDefaults::didChange, context, std::move(handler), Qt::QueuedConnection));
}

std::optional<QJsonValue> UserDefaults::object(const QString& key) const
{
    auto entry = read(key);
    if (!entry || entry->kind != Kind::object)
        return std::nullopt;
    auto parsed = json::parse(entry->bytes);
    if (!parsed)
        return std::nullopt;
    return *parsed;
}

bool UserDefaults::setObject(const std::optional<QJsonValue>& value, const QString& key)
{
    return write(key, value ? std::optional<Entry>(Entry{Kind::object, json::toBytes(*value)}) : std::nullopt);
}

}  // namespace qv

#include "moc_UserDefaults.cpp"
