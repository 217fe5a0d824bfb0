#include "NotesCore/FileDraftStorage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "QuorvelleCore/Foundation/PosixFiles.h"

namespace qv::notes {

namespace {

// A legitimate draft (at most 8 Mi UTF-16 units, escaped) stays well below this; larger files are not
// drafts of ours and are not read into memory.
constexpr qint64 kMaximumDraftFileBytes = 64 * 1024 * 1024;

SuiteError fileError(int code, const QString& path)
{
    return SuiteError{QStringLiteral("notes.drafts"), code,
                      QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)))};
}

bool isDirectory(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

QString FileDraftStorage::defaultDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Quorvelle/Notes");
}

FileDraftStorage::FileDraftStorage(QString directory, QObject* parent)
    : QObject(parent), m_directory(QDir::cleanPath(directory))
{
}

FileDraftStorage::~FileDraftStorage()
{
    m_queue.waitForIdle();
}

Expected<void, SuiteError> FileDraftStorage::write(const DraftRecord& record)
{
    const QString target = m_directory + u'/' + DraftRecord::fileName(record.id);
    // Encoded on the queue: a draft of several MiB would hold up the main thread (the text is shared, not copied).
    m_queue.run([this, target, record] {
        const QByteArray bytes = json::toBytes(record.toJson());
        auto attempt = [&]() -> Expected<void, SuiteError> {
            if (auto folder = ensureDirectory(); !folder)
                return folder;
            return writeFile(target, bytes);
        };
        if (attempt())
            return;
        // The folder may have been removed while the editor ran: check it again and try once more.
        m_directoryCreated = false;
        if (auto again = attempt(); !again)
            this->record(again.error());
    });
    return {};
}

Expected<void, SuiteError> FileDraftStorage::remove(const QUuid& id)
{
    const QString target = m_directory + u'/' + DraftRecord::fileName(id);
    m_queue.run([this, target] {
        if (::unlink(QFile::encodeName(target).constData()) != 0 && errno != ENOENT)
            record(fileError(errno, target));
    });
    deliverPending();
    return {};
}

Expected<QList<DraftRecord>, SuiteError> FileDraftStorage::all()
{
    QList<DraftRecord> records;
    runAndWait([&] { records = readAll(); });
    deliverPending();
    return records;
}

void FileDraftStorage::drain()
{
    runAndWait([] {});
    deliverPending();
}

std::optional<SuiteError> FileDraftStorage::lastWriteError() const
{
    const std::lock_guard guard(m_errors.lock);
    return m_errors.stored;
}

template <class F>
void FileDraftStorage::runAndWait(F&& job)
{
    // Waited on through a promise: waiting on the executor's own future could run the job ahead of the queue.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    m_queue.run([&] {
        job();
        done.set_value();
    });
    finished.wait();
}

Expected<void, SuiteError> FileDraftStorage::ensureDirectory()
{
    if (m_directoryCreated)
        return {};
    // Missing folders are made 0700 from the first missing one down; existing parents are left as they are.
    const QStringList parts = m_directory.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += u'/' + part;
        const QByteArray native = QFile::encodeName(path);
        if (isDirectory(native))
            continue;
        if (::mkdir(native.constData(), 0700) != 0) {
            const int code = errno;
            if (code != EEXIST)
                return Unexpected(fileError(code, path));
            if (!isDirectory(native))  // something else has the folder's name
                return Unexpected(fileError(ENOTDIR, path));
        }
    }
    // Drafts hold private text: the folder is the user's alone.
    const QByteArray leaf = QFile::encodeName(m_directory);
    struct stat st {};
    if (::stat(leaf.constData(), &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
        ::chmod(leaf.constData(), 0700);
    m_directoryCreated = true;
    return {};
}

Expected<void, SuiteError> FileDraftStorage::writeFile(const QString& target, const QByteArray& bytes)
{
    QByteArray temporary = QFile::encodeName(m_directory + QStringLiteral("/.") + QFileInfo(target).fileName()
                                             + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0)
        return Unexpected(fileError(errno, target));
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        return Unexpected(fileError(code, target));
    };
    if (!posix::writeAll(fd, bytes))
        return fail(errno);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return Unexpected(fileError(code, target));
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return Unexpected(fileError(code, target));
    }
    // The rename lives in the folder: until the folder is synced, a power cut can bring back the older draft.
    return syncDirectory();
}

Expected<void, SuiteError> FileDraftStorage::syncDirectory()
{
    const int fd = ::open(QFile::encodeName(m_directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Unexpected(fileError(errno, m_directory));
    const int synced = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (synced != 0)
        return Unexpected(fileError(code, m_directory));
    return {};
}

void FileDraftStorage::record(const SuiteError& error)
{
    {
        const std::lock_guard guard(m_errors.lock);
        m_errors.stored = error;
        m_errors.undelivered = error;
    }
    QMetaObject::invokeMethod(
        this, [this] { deliverPending(); }, Qt::QueuedConnection);
}

void FileDraftStorage::deliverPending()
{
    if (!m_onWriteError)
        return;
    std::optional<SuiteError> pending;
    {
        const std::lock_guard guard(m_errors.lock);
        pending.swap(m_errors.undelivered);
    }
    if (pending)
        m_onWriteError(*pending);
}

QList<DraftRecord> FileDraftStorage::readAll() const
{
    QList<DraftRecord> records;
    const QDir folder(m_directory);
    for (const QString& name : folder.entryList(QDir::Files, QDir::Unsorted)) {
        if (QFileInfo(name).suffix() != u"json")
            continue;
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumDraftFileBytes)
            continue;
        auto decoded = json::decodeBytes<DraftRecord>(file.readAll());
        // A file named otherwise than its record could never be discarded by id: it is not offered.
        if (!decoded || name != DraftRecord::fileName(decoded->id))
            continue;
        records.append(std::move(*decoded));
    }
    return records;
}

}  // namespace qv::notes
