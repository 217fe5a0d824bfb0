#include "PaintApp/OpeningReadAhead.h"

#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::paintapp {

std::shared_ptr<OpenedFile> OpenedFile::read(const QString& path, const Reader& reader)
{
    auto opened = std::make_shared<OpenedFile>();
    opened->stamp = FileStamp::read(path);
    Expected<image::PaintFile::Document, image::PaintFileError> document = reader(path);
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
    : m_path(std::move(path)), m_reader(std::move(reader))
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
        self->markRead(OpenedFile::read(self->m_path, self->m_reader));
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
        markRead(OpenedFile::read(m_path, m_reader));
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
    auto ahead = std::make_shared<OpeningReadAhead>(
        path, [](const QString& file) { return image::PaintFile::readDocument(file); });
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
    std::shared_ptr<OpeningReadAhead> left;
    {
        const std::lock_guard lock(g_launchedMutex);
        left = std::exchange(g_launched, nullptr);
    }
    if (left)
        left->abandon();
}

}  // namespace qv::paintapp
