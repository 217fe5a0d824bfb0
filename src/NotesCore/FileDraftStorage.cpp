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

#include "QuorvelleCore/Foundation/FileNameCodec.h"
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
    : FileDraftStorage(std::move(directory),
                       std::make_shared<SerialExecutor>(QStringLiteral("app.quorvelle.notes.drafts")), parent)
{
}

FileDraftStorage::FileDraftStorage(QString directory, std::shared_ptr<SerialExecutor> queue, QObject* parent)
    : QObject(parent), m_directory(QDir::cleanPath(directory)), m_shared(std::make_shared<Shared>()),
      m_queue(std::move(queue))
{
    m_shared->directory = m_directory;
    m_shared->owner = this;
}

FileDraftStorage::~FileDraftStorage()
{
    {
        const std::lock_guard guard(m_shared->lock);
        m_shared->owner = nullptr;
    }
    if (!m_gaveUpWaiting) {
        m_queue->waitForIdle();
        return;
    }
    // Destroying the queue would wait for the write that outlasted the bounded wait. It is kept, reachable, for
    // the rest of the process: the write finishes on its own or ends with the process.
    static auto* const outlasting = new std::vector<std::shared_ptr<SerialExecutor>>;
    outlasting->push_back(std::move(m_queue));
}

Expected<void, SuiteError> FileDraftStorage::write(const DraftRecord& record)
{
    const QString target = m_directory + u'/' + DraftRecord::fileName(record.id);
    // Encoded on the queue: a draft of several MiB would hold up the main thread (the text is shared, not copied).
    m_queue->run([shared = m_shared, target, record] {
        const QByteArray bytes = json::toBytes(record.toJson());
        auto attempt = [&]() -> Expected<void, SuiteError> {
            if (auto folder = ensureDirectory(*shared); !folder)
                return folder;
            return writeFile(*shared, target, bytes);
        };
        if (attempt())
            return;
        // The folder may have been removed while the editor ran: check it again and try once more.
        shared->directoryCreated = false;
        if (auto again = attempt(); !again)
            FileDraftStorage::record(*shared, again.error());
    });
    return {};
}

Expected<void, SuiteError> FileDraftStorage::remove(const QUuid& id)
{
    const QString target = m_directory + u'/' + DraftRecord::fileName(id);
    m_queue->run([shared = m_shared, target] {
        if (::unlink(qv::FileNameCodec::encode(target).constData()) != 0 && errno != ENOENT)
            record(*shared, fileError(errno, target));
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
    m_gaveUpWaiting = false;
    deliverPending();
}

bool FileDraftStorage::drainWithin(std::chrono::milliseconds bound)
{
    // The promise is the job's too: the job runs on after a wait that gave up.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    m_queue->run([done] { done->set_value(); });
    m_gaveUpWaiting = finished.wait_for(bound) != std::future_status::ready;
    deliverPending();
    return !m_gaveUpWaiting;
}

std::optional<SuiteError> FileDraftStorage::lastWriteError() const
{
    const std::lock_guard guard(m_shared->lock);
    return m_shared->stored;
}

template <class F>
void FileDraftStorage::runAndWait(F&& job)
{
    // Waited on through a promise: waiting on the executor's own future could run the job ahead of the queue.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    m_queue->run([&] {
        job();
        done.set_value();
    });
    finished.wait();
}

Expected<void, SuiteError> FileDraftStorage::ensureDirectory(Shared& shared)
{
    if (shared.directoryCreated)
        return {};
    if (auto made = makeDirectory(shared.directory); !made)
        return made;
    shared.directoryCreated = true;
    return {};
}

Expected<void, SuiteError> FileDraftStorage::makeDirectory(const QString& directory)
{
    // Missing folders are made 0700 from the first missing one down; existing parents are left as they are.
    const QStringList parts = directory.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += u'/' + part;
        const QByteArray native = qv::FileNameCodec::encode(path);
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
    const QByteArray leaf = qv::FileNameCodec::encode(directory);
    struct stat st {};
    if (::stat(leaf.constData(), &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
        ::chmod(leaf.constData(), 0700);
    return {};
}

Expected<void, SuiteError> FileDraftStorage::writeFile(const Shared& shared, const QString& target,
                                                       const QByteArray& bytes)
{
    QByteArray temporary = qv::FileNameCodec::encode(
        QString(shared.directory + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".XXXXXX")));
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
    if (::rename(temporary.constData(), qv::FileNameCodec::encode(target).constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return Unexpected(fileError(code, target));
    }
    // The rename lives in the folder: until the folder is synced, a power cut can bring back the older draft.
    return syncDirectory(shared);
}

Expected<void, SuiteError> FileDraftStorage::syncDirectory(const Shared& shared)
{
    const int fd = ::open(qv::FileNameCodec::encode(shared.directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Unexpected(fileError(errno, shared.directory));
    const int synced = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (synced != 0)
        return Unexpected(fileError(code, shared.directory));
    return {};
}

void FileDraftStorage::record(Shared& shared, const SuiteError& error)
{
    const std::lock_guard guard(shared.lock);
    shared.stored = error;
    shared.undelivered = error;
    // Posted under the lock: the storage cannot go in between.
    if (FileDraftStorage* owner = shared.owner)
        QMetaObject::invokeMethod(
            owner, [owner] { owner->deliverPending(); }, Qt::QueuedConnection);
}

void FileDraftStorage::deliverPending()
{
    if (!m_onWriteError)
        return;
    std::optional<SuiteError> pending;
    {
        const std::lock_guard guard(m_shared->lock);
        pending.swap(m_shared->undelivered);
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

#include "moc_FileDraftStorage.cpp"
