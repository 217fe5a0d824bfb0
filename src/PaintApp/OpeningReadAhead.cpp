#include "PaintApp/OpeningReadAhead.h"

#include <system_error>

#include <QUrl>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCoreUI/InstanceHandOver.h"

namespace qv::paintapp {

std::shared_ptr<OpenedFile> OpenedFile::read(const QString& path, const Reader& reader)
{
    std::optional<FileStamp> stamp = FileStamp::read(path);
    return made(std::move(stamp), reader(path));
}

std::shared_ptr<OpenedFile> OpenedFile::made(std::optional<FileStamp> stamp,
                                             Expected<image::PaintFile::Document, image::PaintFileError> document)
{
    auto opened = std::make_shared<OpenedFile>();
    opened->stamp = std::move(stamp);
    if (!document) {
        opened->stamp.reset();
        opened->error = std::move(document.error());
        return opened;
    }
    opened->metadata = std::move(document->metadata);
    opened->canvas.emplace(std::move(document->image).takeCanvas());
    return opened;
}

OpeningReadAhead::OpeningReadAhead(QString path, OpenedFile::Reader reader)
    : m_path(path), m_read([path, reader = std::move(reader)] { return OpenedFile::read(path, reader); })
{
    m_finished.start();
}

OpeningReadAhead::OpeningReadAhead(std::shared_ptr<LaunchPrefetch> prefetch)
    : m_path(prefetch->path()), m_read([prefetch = std::move(prefetch)] { return prefetch->finish(); })
{
    m_finished.start();
}

void OpeningReadAhead::start()
{
    (void)runIo([self = shared_from_this()](std::stop_token) {
        {
            const std::lock_guard lock(self->m_mutex);
            if (self->m_state != State::waiting)
                return;
            self->m_state = State::reading;
        }
        self->markRead(self->m_read());
    });
}

void OpeningReadAhead::markRead(std::shared_ptr<OpenedFile> opened)
{
    {
        const std::lock_guard lock(m_mutex);
        m_result = std::move(opened);
        m_state = State::read;
    }
    m_done.notify_all();
    m_finished.finish();
}

std::shared_ptr<OpenedFile> OpeningReadAhead::take()
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::waiting) {
        m_state = State::reading;
        lock.unlock();
        markRead(m_read());
        lock.lock();
    }
    m_done.wait(lock, [this] { return m_state == State::read; });
    return std::exchange(m_result, nullptr);
}

bool OpeningReadAhead::hasPicture()
{
    const std::lock_guard lock(m_mutex);
    return m_state == State::read && m_result && !m_result->error;
}

void OpeningReadAhead::abandon()
{
    std::shared_ptr<OpenedFile> dropped;
    {
        std::unique_lock lock(m_mutex);
        if (m_state == State::waiting) {
            m_state = State::read;
            lock.unlock();
            m_done.notify_all();
            m_finished.finish();
            return;
        }
        m_done.wait(lock, [this] { return m_state == State::read; });
        dropped = std::exchange(m_result, nullptr);
    }
}

namespace {

std::mutex g_launchedMutex;
std::shared_ptr<OpeningReadAhead> g_launched;

}  // namespace

void OpeningReadAhead::startLaunched(const QString& path)
{
    std::shared_ptr<LaunchPrefetch> prefetch = LaunchPrefetch::take(path);
    auto ahead = prefetch ? std::make_shared<OpeningReadAhead>(std::move(prefetch))
                          : std::make_shared<OpeningReadAhead>(path, [](const QString& file) {
                                return image::PaintFile::readDocument(file);
                            });
    ahead->start();
    const std::lock_guard lock(g_launchedMutex);
    g_launched = std::move(ahead);
}

std::shared_ptr<OpeningReadAhead> OpeningReadAhead::takeLaunched(const QString& path)
{
    const std::lock_guard lock(g_launchedMutex);
    if (!g_launched || g_launched->path() != path)
        return nullptr;
    return std::exchange(g_launched, nullptr);
}

void OpeningReadAhead::abandonLaunched()
{
    LaunchPrefetch::abandon();
    std::shared_ptr<OpeningReadAhead> left;
    {
        const std::lock_guard lock(g_launchedMutex);
        left = std::exchange(g_launched, nullptr);
    }
    if (left)
        left->abandon();
}

LaunchPrefetch::LaunchPrefetch(QString path) : m_path(std::move(path))
{
    // Stamp first, then bytes: a change in between shows as a change on disk rather than being missed.
    m_thread = std::jthread([this] {
        m_stamp = FileStamp::read(m_path);
        m_read = image::PaintFile::prefetch(m_path);
    });
}

std::shared_ptr<OpenedFile> LaunchPrefetch::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return OpenedFile::made(std::move(m_stamp), image::PaintFile::readDocument(std::move(m_read)));
}

namespace {

std::shared_ptr<LaunchPrefetch> g_prefetch;

}  // namespace

void LaunchPrefetch::startFor(int argc, char** argv)
{
    const QStringList paths =
        InstanceHandOver::documentPaths(FileNameCodec::arguments(argc, argv, 1), FileNameCodec::workingDirectory());
    if (paths.isEmpty())
        return;
    // Named as the delegate will name it, through its URL.
    std::shared_ptr<LaunchPrefetch> prefetch;
    try {
        prefetch = std::make_shared<LaunchPrefetch>(QUrl::fromLocalFile(paths.front()).toLocalFile());
    } catch (const std::system_error&) {
        // No thread to be had: the delegate reads the file as any other.
        return;
    }
    const std::lock_guard lock(g_launchedMutex);
    g_prefetch = std::move(prefetch);
}

std::shared_ptr<LaunchPrefetch> LaunchPrefetch::take(const QString& path)
{
    std::shared_ptr<LaunchPrefetch> taken;
    {
        const std::lock_guard lock(g_launchedMutex);
        taken = std::exchange(g_prefetch, nullptr);
    }
    if (taken && taken->path() != path) {
        // Another file after all (a value of one of Qt's own options read as a name): it goes off this thread,
        // which must not wait for its decode.
        (void)runIo([stale = std::move(taken)](std::stop_token) mutable { stale.reset(); });
        return nullptr;
    }
    return taken;
}

void LaunchPrefetch::abandon()
{
    std::shared_ptr<LaunchPrefetch> left;
    {
        const std::lock_guard lock(g_launchedMutex);
        left = std::exchange(g_prefetch, nullptr);
    }
}

}  // namespace qv::paintapp
