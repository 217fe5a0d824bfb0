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
        std::shared_ptr<OpenedFile> opened = OpenedFile::read(self->m_path, self->m_reader);
        {
            const std::lock_guard lock(self->m_mutex);
            self->m_result = std::move(opened);
            self->m_state = State::read;
        }
        self->m_done.notify_all();
    });
}

std::shared_ptr<OpenedFile> OpeningReadAhead::take()
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::waiting) {
        m_state = State::read;
        lock.unlock();
        return OpenedFile::read(m_path, m_reader);
    }
    m_done.wait(lock, [this] { return m_state == State::read; });
    return std::exchange(m_result, nullptr);
}

}  // namespace qv::paintapp
