// The folder lock every process of the user takes around its use of a domain file, and the copy of what a damaged
// file still holds into the fresh one.
#include "QuorvelleCore/Settings/UserDefaults.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <sqlite3.h>
#include <sys/file.h>

#include <QFile>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv {
namespace {

QString folderLockErrnoText(int error)
{
    return QStringLiteral("%1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString salvageSqliteText(sqlite3* db, int code)
{
    return QStringLiteral("%1: %2").arg(code).arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

}  // namespace

void UserDefaults::copyReadableRows(const QString& from) const
{
    if (!m_db)
        return;
    sqlite3* old = nullptr;
    if (sqlite3_open_v2(qv::FileNameCodec::encode(from).constData(), &old,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(old);
        return;
    }
    // A damaged page ends a scan: the rows before it are read from the front, those after it from the back.
    const QByteArray select = "SELECT key, kind, length(value), CASE WHEN length(value) <= "
                              + QByteArray::number(maximumRecordSize) + " THEN value END FROM defaults ORDER BY key ";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT OR IGNORE INTO defaults(key, kind, value) VALUES(?1, ?2, ?3)", -1, &insert,
                           nullptr)
            != SQLITE_OK
        || sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_finalize(insert);
        sqlite3_close_v2(old);
        return;
    }
    int copied = 0;
    bool failed = false;
    std::optional<QByteArray> lastForward;
    for (const bool forward : {true, false}) {
        sqlite3_stmt* scan = nullptr;
        const QByteArray ordered = select + (forward ? "ASC" : "DESC");
        if (sqlite3_prepare_v2(old, ordered.constData(), -1, &scan, nullptr) != SQLITE_OK) {
            sqlite3_finalize(scan);
            break;
        }
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(scan)) == SQLITE_ROW) {
            const auto* keyText = static_cast<const char*>(sqlite3_column_blob(scan, 0));
            const QByteArray key(keyText ? keyText : "", sqlite3_column_bytes(scan, 0));
            if (forward)
                lastForward = key;
            else if (lastForward && key <= *lastForward)
                break;
            if (sqlite3_column_int64(scan, 2) > maximumRecordSize)
                continue;
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(scan, 3));
            sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, sqlite3_column_int(scan, 1));
            sqlite3_bind_blob(insert, 3, blob ? blob : "", sqlite3_column_bytes(scan, 3), SQLITE_STATIC);
            const int inserted = sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            if (inserted != SQLITE_DONE) {
                failed = true;
                break;
            }
            copied += sqlite3_changes(m_db) > 0 ? 1 : 0;
        }
        sqlite3_finalize(scan);
        if (failed || (forward && rc == SQLITE_DONE))
            break;
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(old);
    if (failed || sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString problem = salvageSqliteText(m_db, sqlite3_errcode(m_db));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        qCCritical(lcSettings).noquote() << QStringLiteral(
                                                "domínio %1: os valores legíveis de %2 não puderam ser copiados (%3)")
                                                .arg(m_domain, from, problem);
        return;
    }
    if (copied > 0)
        qCWarning(lcSettings).noquote()
            << QStringLiteral("domínio %1: %2 valores ainda legíveis em %3 copiados para o arquivo novo")
                   .arg(m_domain)
                   .arg(copied)
                   .arg(from);
}

bool UserDefaults::lockFolder(int mode) const
{
    if (m_folderFd < 0 || m_folderLock == LOCK_EX || m_folderLock == mode)
        return true;
    // flock(2) converts a lock by letting go of it first; saying so keeps two upgrading processes apart.
    unlockFolder();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_busyTimeoutMs);
    while (true) {
        if (::flock(m_folderFd, mode | LOCK_NB) == 0) {
            m_folderLock = mode;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    qCCritical(lcSettings).noquote() << QStringLiteral("domínio %1: a pasta %2 não pôde ser trancada (%3)")
                                            .arg(m_domain, m_folder, folderLockErrnoText(errno));
    return false;
}

void UserDefaults::unlockFolder() const
{
    if (m_folderFd >= 0 && m_folderLock)
        ::flock(m_folderFd, LOCK_UN);
    m_folderLock = 0;
}

}  // namespace qv
