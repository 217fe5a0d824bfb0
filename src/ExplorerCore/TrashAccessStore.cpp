#include "ExplorerCore/TrashAccessStore.h"

#include <dirent.h>

#include <cerrno>

#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/ExplorerPreferenceKey.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/TrashAccess.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"
#include "QuorvelleCore/Settings/RecordCoding.h"

namespace qv::explorer {

namespace {

QString trashAccessStoreKey()
{
    return rawString(ExplorerPreferenceKey::trashAccess);
}

std::optional<TrashAccessRecord> decoded(const std::optional<std::optional<QByteArray>>& bytes)
{
    if (!bytes.has_value() || !bytes->has_value())
        return std::nullopt;
    return RecordCoding::decode<TrashAccessRecord>(bytes->value());
}

}  // namespace

TrashAccessStore::TrashAccessStore(std::optional<QString> trash, std::shared_ptr<PreferencesProviding> preferences,
                                   Reader reader, WallNow now, QObject* parent)
    : QObject(parent), m_trash(std::move(trash)), m_preferences(std::move(preferences)), m_reader(std::move(reader)),
      m_now(std::move(now))
{
    if (!m_preferences)
        return;
    m_writer = new PreferenceWriter(m_preferences, this);
    load();
    observe();
}

TrashAccessStore::~TrashAccessStore() = default;

Expected<void, FileSystemError> TrashAccessStore::readNames(const QString& folder)
{
    DIR* stream = ::opendir(FileNameCodec::encode(FilePath::normalize(folder)).constData());
    if (!stream)
        return Unexpected(DiskFileSystem::mapped(errno));
    errno = 0;
    while (::readdir(stream)) {}
    const int error = errno;
    ::closedir(stream);
    if (error != 0)
        return Unexpected(DiskFileSystem::mapped(error));
    return {};
}

void TrashAccessStore::load()
{
    // The first entry of the key's write chain, so that no write comes before it.
    m_writer->write(trashAccessStoreKey(), [self = QPointer(this)](PreferencesProviding& preferences) -> QFuture<bool> {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> done = promise->future();
        const auto finish = [promise] {
            promise->addResult(true);
            promise->finish();
        };
        if (!self) {
            finish();
            return done;
        }
        whenFinished(preferences.data(trashAccessStoreKey()), self.data(),
                     [self, finish](const std::optional<std::optional<QByteArray>>& bytes) {
                         // A probe that concluded meanwhile wins over the stored answer.
                         if (const auto record = decoded(bytes);
                             self && record && self->m_status == TrashAccessStatus::unknown)
                             self->setStatus(statusOf(record));
                         finish();
                     });
        return done;
    });
}

void TrashAccessStore::observe()
{
    m_observation = m_preferences->changes(this, [this](const QString& changed) {
        if (changed != trashAccessStoreKey())
            return;
        whenFinished(
            m_preferences->data(trashAccessStoreKey()), this,
            [this](const std::optional<std::optional<QByteArray>>& bytes) { setStatus(statusOf(decoded(bytes))); });
    });
}

void TrashAccessStore::setStatus(TrashAccessStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

QFuture<TrashAccessStatus> TrashAccessStore::probe()
{
    if (!m_trash)
        return QtFuture::makeReadyFuture(m_status);
    auto promise = std::make_shared<QPromise<TrashAccessStatus>>();
    promise->start();
    QFuture<TrashAccessStatus> answer = promise->future();
    auto read = QtConcurrent::run(&ioThreadPool(), [reader = m_reader, folder = *m_trash] {
        const auto result = reader(folder);
        return result ? std::optional<FileSystemError>() : std::optional(result.error());
    });
    whenFinished(read, this, [this, promise](const std::optional<std::optional<FileSystemError>>& error) {
        if (error) {
            const auto concluded = TrashAccess::status(*error);
            if (concluded && *concluded != m_status) {
                setStatus(*concluded);
                save();
            }
        }
        promise->addResult(m_status);
        promise->finish();
    });
    return answer;
}

void TrashAccessStore::save()
{
    if (!m_writer || m_status == TrashAccessStatus::unknown)
        return;
    m_writer->set(TrashAccessRecord{m_status == TrashAccessStatus::granted, m_now()}, trashAccessStoreKey());
}

QFuture<void> TrashAccessStore::settled()
{
    return m_writer ? m_writer->flush() : QtFuture::makeReadyFuture();
}

}  // namespace qv::explorer

#include "moc_TrashAccessStore.cpp"
