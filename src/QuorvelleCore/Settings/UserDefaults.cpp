#include "QuorvelleCore/Settings/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv {
namespace {

constexpr int kBusyTimeoutMs = 10'000;

QString errnoText(int error)
{
    return QStringLiteral("%1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString sqliteText(sqlite3* db, int code)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return QStringLiteral("%1: %2").arg(code).arg(QString::fromUtf8(message));
}

bool isCorruption(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isValidDomain(const QString& domain)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return domain.size() <= 200 && pattern.match(domain).hasMatch();
}

/// Makes each missing folder of `path` with mode 0700; tightens the last one when it is ours and open to others.
bool ensurePrivateFolder(const QString& path, QString& problem)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    qsizetype from = 1;
    while (true) {
        const qsizetype slash = native.indexOf('/', from);
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            problem = errnoText(errno);
            return false;
        }
        if (slash < 0)
            break;
        from = slash + 1;
    }
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        problem = errnoText(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        problem = errnoText(ENOTDIR);
        return false;
    }
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(native.constData(), 0700);
    return true;
}

/// Creates the file 0600 before SQLite does, so that the database and its -wal/-shm companions
/// (which SQLite creates with the main file's mode) are private.
bool ensurePrivateFile(const QString& path, QString& problem, std::pair<unsigned long, unsigned long>& identity)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem = errnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        identity = {static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)};
        if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
            ::fchmod(fd, st.st_mode & 0700);
    }
    ::close(fd);
    return true;
}

/// rename(2) that never replaces an existing file.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
}

}  // namespace

QString UserDefaults::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    return base + QStringLiteral("/quorvelle");
}

std::shared_ptr<UserDefaults> UserDefaults::open(const QString& domain, const QString& folder)
{
    if (!isValidDomain(domain)) {
        qCCritical(lcSettings).noquote()
            << QStringLiteral("domínio '%1': nome inválido; as preferências desta sessão ficam só na memória")
                   .arg(domain);
        return std::shared_ptr<UserDefaults>(new UserDefaults(domain, QString()));
    }
    std::shared_ptr<UserDefaults> defaults(
        new UserDefaults(domain, folder + QLatin1Char('/') + domain + QStringLiteral(".sqlite")));
    QString problem;
    if (!ensurePrivateFolder(folder, problem)) {
        qCCritical(lcSettings).noquote()
            << QStringLiteral(
                   "domínio %1: não foi possível abrir %2 (%3); as preferências desta sessão ficam só na memória")
                   .arg(domain, folder, problem);
        return defaults;
    }
    defaults->openFile();
    return defaults;
}

std::shared_ptr<UserDefaults> UserDefaults::sharedRerurDefaults(const QString& bundleIdentifier)
{
    // The agent's standard domain is the suite domain itself; every other process opens it by name.
    // Either way it is the same file, and a failure never falls back to another domain.
    Q_UNUSED(bundleIdentifier);
    return open(rerurDomain);
}

UserDefaults::UserDefaults(QString domain, QString path) : m_domain(std::move(domain)), m_path(std::move(path)) {}

UserDefaults::~UserDefaults()
{
    std::lock_guard lock(m_lock);
    closeDatabase();
}

bool UserDefaults::isPersistent() const
{
    std::lock_guard lock(m_lock);
    return m_db != nullptr;
}

void UserDefaults::openFile()
{
    std::lock_guard lock(m_lock);
    int code = SQLITE_OK;
    QString problem;
    if (tryOpen(code, problem))
        return;
    if (isCorruption(code)) {
        moveAside(problem);
        if (tryOpen(code, problem))
            return;
    }
    qCCritical(lcSettings).noquote()
        << QStringLiteral(
               "domínio %1: não foi possível abrir %2 (%3); as preferências desta sessão ficam só na memória")
               .arg(m_domain, m_path, problem);
}

bool UserDefaults::tryOpen(int& sqliteCode, QString& problem)
{
    sqliteCode = SQLITE_OK;
    if (!ensurePrivateFile(m_path, problem, m_fileIdentity))
        return false;
    const QByteArray native = QFile::encodeName(m_path);
    int rc = sqlite3_open_v2(native.constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    auto fail = [&](int code) {
        sqliteCode = code;
        problem = sqliteText(m_db, code);
        closeDatabase();
        return false;
    };
    if (rc != SQLITE_OK)
        return fail(rc);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Closing the last connection would otherwise delete a -wal and -shm it cannot use: those of a
    // corrupt file must be moved aside with it, never lost.
    int persistWal = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);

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
    rc = sqlite3_prepare_v3(m_db, "SELECT kind, value FROM defaults WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                            &m_select, nullptr);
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

void UserDefaults::moveAside(const QString& problem)
{
    // Another process may have moved the bad file already and made a fresh one: never move that.
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0 || st.st_dev != m_fileIdentity.first
        || st.st_ino != m_fileIdentity.second)
        return;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside;
    for (int attempt = 0; attempt < 100; ++attempt) {
        aside =
            m_path + QStringLiteral(".corrupt-") + stamp + (attempt ? QStringLiteral("-%1").arg(attempt) : QString());
        if (renameNoReplace(QFile::encodeName(m_path), QFile::encodeName(aside)))
            break;
        if (errno == ENOENT) {
            // Another process moved it first; a fresh file is made below.
            aside.clear();
            break;
        }
        if (errno != EEXIST) {
            qCCritical(lcSettings).noquote()
                << QStringLiteral("domínio %1: %2 está corrompido (%3) e não pôde ser movido (%4)")
                       .arg(m_domain, m_path, problem, errnoText(errno));
            return;
        }
        aside.clear();
    }
    if (aside.isEmpty())
        return;
    // The companions follow the main file under the same new name, so SQLite would pair them again.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString from = m_path + QLatin1String(suffix);
        if (QFile::exists(from))
            renameNoReplace(QFile::encodeName(from), QFile::encodeName(aside + QLatin1String(suffix)));
    }
    qCCritical(lcSettings).noquote()
        << QStringLiteral("domínio %1: %2 não é um banco de dados legível (%3); movido para %4 e recriado")
               .arg(m_domain, m_path, problem, aside);
}

void UserDefaults::closeDatabase()
{
    sqlite3_finalize(m_select);
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    m_select = m_upsert = m_delete = nullptr;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

std::optional<UserDefaults::Entry> UserDefaults::read(const QString& key) const
{
    std::lock_guard lock(m_lock);
    if (!m_db) {
        const auto it = m_memory.find(key);
        return it == m_memory.end() ? std::nullopt : std::optional<Entry>(it->second);
    }
    const QByteArray utf8 = key.toUtf8();
    sqlite3_bind_text(m_select, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    std::optional<Entry> result;
    const int rc = sqlite3_step(m_select);
    if (rc == SQLITE_ROW) {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(m_select, 1));
        const int size = sqlite3_column_bytes(m_select, 1);
        result = Entry{Kind(sqlite3_column_int(m_select, 0)), QByteArray(blob ? blob : "", size)};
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
    {
        std::lock_guard lock(m_lock);
        if (!m_db) {
            if (entry)
                m_memory.insert_or_assign(key, *entry);
            else
                m_memory.erase(key);
        } else {
            const QByteArray utf8 = key.toUtf8();
            sqlite3_stmt* statement = entry ? m_upsert : m_delete;
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
            if (entry) {
                sqlite3_bind_int(statement, 2, int(entry->kind));
                sqlite3_bind_blob(statement, 3, entry->bytes.constData(), int(entry->bytes.size()), SQLITE_STATIC);
            }
            const int rc = sqlite3_step(statement);
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            if (rc != SQLITE_DONE) {
                qCCritical(lcSettings).noquote() << QStringLiteral("domínio %1: falha ao gravar a chave %2 (%3)")
                                                        .arg(m_domain, key, sqliteText(m_db, rc));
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
