#include "Phones/UsbCameraDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "Phones/UsbCameraDeviceCore.h"
#include "Platform/ErrnoText.h"
#include "Platform/FileNameCodec.h"
#include "Platform/UniqueFd.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

using UsbOp = phonescore::PTPCodec::Operation;

/// The channel as the PTP transport's sender.
class UsbChannelSender final : public PTPCommandSending {
public:
    explicit UsbChannelSender(PTPUsbChannel& channel) : m_channel(channel) {}
    Expected<PTPReply, phonescore::PhoneError>
    sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, std::stop_token stop) override
    {
        return m_channel.exchange(command, outData, std::move(stop));
    }

private:
    PTPUsbChannel& m_channel;
};

std::optional<quint16> usbResponseCode(const QByteArray& response)
{
    const auto decoded = phonescore::PTPCodec::response(response);
    return decoded ? std::optional<quint16>(decoded->code) : std::nullopt;
}

}  // namespace

phonescore::PhoneError UsbOpenFailure::phoneError() const
{
    if (!problem)
        return phonescore::PhoneError::disconnected;
    return *problem == phonescore::PhoneAccessProblem::busy ? phonescore::PhoneError::busy
                                                            : phonescore::PhoneError::unknown;
}

std::optional<UsbOpenFailure> UsbOpenFailure::of(UsbStatus status)
{
    using Problem = phonescore::PhoneAccessProblem;
    switch (status) {
    case UsbStatus::ok:
        return std::nullopt;
    case UsbStatus::gone:
        return UsbOpenFailure{};
    case UsbStatus::busy:
        return UsbOpenFailure{Problem::busy};
    case UsbStatus::denied:
        return UsbOpenFailure{Problem::permission};
    case UsbStatus::timedOut:
    case UsbStatus::stalled:
    case UsbStatus::failed:
        break;
    }
    return UsbOpenFailure{Problem::unreadable};
}

// ---- the core: threads and session

UsbCameraDeviceCore::UsbCameraDeviceCore(std::shared_ptr<UsbLink> link, UsbCameraDevice::Options options,
                                         CameraPause pause)
    : m_link(link), m_options(options), m_pause(pause), m_channel(link, options.channel, pause),
      m_transport(std::make_shared<UsbChannelSender>(m_channel))
{
}

void UsbCameraDeviceCore::start()
{
    m_channel.setOnGone([weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->markRemoved();
    });
    m_worker = std::jthread([self = shared_from_this()](std::stop_token stop) {
        for (;;) {
            std::function<void(std::stop_token)> job;
            {
                std::unique_lock lock(self->m_jobsMutex);
                if (!self->m_jobsChanged.wait(lock, stop, [&] { return !self->m_jobs.empty(); }))
                    return;
                job = std::move(self->m_jobs.front());
                self->m_jobs.pop_front();
            }
            job(stop);
        }
    });
}

void UsbCameraDeviceCore::shutdown()
{
    std::jthread worker;
    std::jthread events;
    {
        const std::lock_guard lock(m_jobsMutex);
        m_jobs.clear();
        worker = std::move(m_worker);
        events = std::move(m_events);
    }
    for (std::jthread* thread : {&events, &worker}) {
        if (!thread->joinable())
            continue;
        thread->request_stop();
        // The last owner may let go on one of the device's own threads, which cannot wait for itself.
        if (thread->get_id() == std::this_thread::get_id())
            thread->detach();
        else
            thread->join();
    }
}

void UsbCameraDeviceCore::post(std::function<void(std::stop_token)> job)
{
    {
        const std::lock_guard lock(m_jobsMutex);
        m_jobs.push_back(std::move(job));
    }
    m_jobsChanged.notify_all();
}

void UsbCameraDeviceCore::setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate)
{
    const std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

std::shared_ptr<CameraDeviceDelegate> UsbCameraDeviceCore::delegate() const
{
    const std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

bool UsbCameraDeviceCore::isRemoved() const
{
    const std::lock_guard lock(m_mutex);
    return m_removed;
}

bool UsbCameraDeviceCore::canDeleteOneFile() const
{
    const std::lock_guard lock(m_mutex);
    return m_canDelete;
}

void UsbCameraDeviceCore::markRemoved()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed)
            return;
        m_removed = true;
        m_sessionOpen = false;
        m_complete = false;
        m_contents.clear();
        m_byHandle.clear();
    }
    qCInfo(lcPhones).noquote() << QStringLiteral("aparelho USB removido");
    if (const auto d = delegate())
        d->didRemoveDevice();
}

Expected<qint64, phonescore::PhoneError> UsbCameraDeviceCore::objectSize(const CameraDeviceItemPtr& file,
                                                                         std::stop_token stop)
{
    bool canRead = false;
    {
        const std::lock_guard lock(m_mutex);
        if (file->size)
            return *file->size;
        canRead = m_canReadObjectSize;
    }
    if (!canRead)
        return Unexpected(PhoneError::unsupported);
    return m_transport.objectSize(file->ptpHandle, std::move(stop));
}

Expected<PTPReply, phonescore::PhoneError>
UsbCameraDeviceCore::exchange(quint16 operation, const QList<quint32>& params, std::stop_token stop)
{
    return m_channel.exchange(Codec::command(operation, params), std::nullopt, std::move(stop));
}

void UsbCameraDeviceCore::restrict()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_restricted)
            return;
        m_restricted = true;
    }
    qCInfo(lcPhones).noquote() << QStringLiteral("aparelho USB restringe o acesso (bloqueado ou sem confiança)");
    if (const auto d = delegate())
        d->cameraDeviceDidEnableAccessRestriction();
}

Expected<bool, phonescore::PhoneError> UsbCameraDeviceCore::openPTPSession(std::stop_token stop)
{
    bool open = false;
    {
        const std::lock_guard lock(m_mutex);
        open = m_sessionOpen;
    }
    if (!open) {
        const QList<quint32> session{PTPUsbContainer::sessionID};
        auto reply = exchange(UsbOp::openSession, session, stop);
        if (reply && usbResponseCode(reply->response) == PTPUsbContainer::Response::sessionAlreadyOpen) {
            // Left open by an earlier program or run: closed and opened anew, so that its numbering is ours.
            (void)exchange(UsbOp::closeSession, {}, stop);
            reply = exchange(UsbOp::openSession, session, stop);
        }
        if (!reply)
            return Unexpected(reply.error());
        const auto code = usbResponseCode(reply->response);
        if (code == PTPUsbContainer::Response::deviceBusy)
            return true;
        if (code != phonescore::PTPCodec::Response::ok)
            return Unexpected(code ? phonescore::phoneErrorFromPTPResponse(*code) : PhoneError::unknown);
        const std::lock_guard lock(m_mutex);
        m_sessionOpen = true;
    }
    const auto info = m_transport.deviceInfo(stop);
    if (!info)
        return Unexpected(info.error());
    const auto ids = exchange(UsbOp::getStorageIDs, {}, stop);
    if (!ids)
        return Unexpected(ids.error());
    const auto code = usbResponseCode(ids->response);
    if (code == PTPUsbContainer::Response::storeNotAvailable || code == PTPUsbContainer::Response::deviceBusy)
        return true;
    if (code != phonescore::PTPCodec::Response::ok)
        return Unexpected(code ? phonescore::phoneErrorFromPTPResponse(*code) : PhoneError::unknown);
    const auto storages = Codec::decodeUInt32Array(ids->data);
    if (!storages)
        return Unexpected(PhoneError::unknown);
    const std::lock_guard lock(m_mutex);
    m_canDelete = info->supports(UsbOp::deleteObject);
    m_canReadObjectSize = info->supports(UsbOp::getObjectPropValue);
    if (storages->isEmpty())
        return true;
    m_storage = storages->first();
    return false;
}

void UsbCameraDeviceCore::open(CameraDevice::Done done, std::stop_token stop)
{
    bool claimed = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed) {
            done(PhoneError::disconnected);
            return;
        }
        m_sessionWanted = true;
        claimed = m_claimed;
    }
    if (!claimed) {
        const UsbStatus status = m_link->claim();
        if (const auto failure = UsbOpenFailure::of(status)) {
            qCWarning(lcPhones).noquote()
                << QStringLiteral("interface PTP do aparelho USB não reservada (%1)")
                       .arg(status == UsbStatus::busy ? QStringLiteral("usada por outro programa")
                                                      : QStringLiteral("falha"));
            if (!failure->problem)
                markRemoved();
            else if (const auto d = delegate())
                d->deviceCouldNotOpen(*failure->problem);
            done(failure->phoneError());
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_claimed = true;
        }
        const std::lock_guard lock(m_jobsMutex);
        if (m_worker.joinable() && !m_events.joinable())
            m_events = std::jthread([self = shared_from_this()](std::stop_token stopEvents) {
                while (!stopEvents.stop_requested()) {
                    auto read = self->m_channel.readEvent(self->m_options.eventPoll);
                    if (read.status == UsbStatus::gone)
                        return;
                    if (read.status == UsbStatus::stalled)
                        (void)self->m_link->clearHalt(UsbLink::Endpoint::interruptIn);
                    else if (read.status != UsbStatus::ok && read.status != UsbStatus::timedOut)
                        self->m_pause(self->m_options.eventPoll, stopEvents);
                    if (read.event)
                        self->post([self, event = *read.event](std::stop_token stopJob) {
                            self->handleEvent(event, stopJob);
                        });
                }
            });
    }
    const auto opened = openPTPSession(stop);
    if (!opened) {
        done(opened.error());
        return;
    }
    if (*opened) {
        restrict();
        done(PhoneError::locked);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_restricted = false;
    }
    const auto built = buildCatalogue(stop);
    done(built ? std::nullopt : std::optional<CameraDeviceError>(built.error()));
}

void UsbCameraDeviceCore::close(CameraDevice::Done done, std::stop_token stop)
{
    bool open = false;
    {
        const std::lock_guard lock(m_mutex);
        open = m_sessionOpen && !m_removed;
        m_sessionWanted = false;
        m_sessionOpen = false;
        m_complete = false;
        m_contents.clear();
        m_byHandle.clear();
    }
    if (open)
        (void)exchange(UsbOp::closeSession, {}, stop);
    if (const auto d = delegate())
        d->deviceDidCloseSession(std::nullopt);
    done(std::nullopt);
}

void UsbCameraDeviceCore::readTree(const CameraDevice::TreeReader& read)
{
    const std::lock_guard lock(m_mutex);
    read(m_contents, {});
}

// ---- the device

std::shared_ptr<UsbCameraDevice> UsbCameraDevice::make(std::shared_ptr<UsbLink> link, Options options,
                                                       CameraPause pause)
{
    auto core = std::make_shared<UsbCameraDeviceCore>(std::move(link), options, std::move(pause));
    core->start();
    return std::make_shared<UsbCameraDevice>(Private{}, std::move(core));
}

UsbCameraDevice::UsbCameraDevice(Private, std::shared_ptr<UsbCameraDeviceCore> core) : m_core(std::move(core)) {}

UsbCameraDevice::~UsbCameraDevice()
{
    m_core->shutdown();
}

void UsbCameraDevice::deviceRemoved()
{
    m_core->markRemoved();
}

void UsbCameraDevice::setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate)
{
    m_core->setDelegate(std::move(delegate));
}

void UsbCameraDevice::requestOpenSession(Done done)
{
    m_core->post([core = m_core.get(), done = std::move(done)](std::stop_token stop) { core->open(done, stop); });
}

void UsbCameraDevice::requestCloseSession(Done done)
{
    m_core->post([core = m_core.get(), done = std::move(done)](std::stop_token stop) { core->close(done, stop); });
}

void UsbCameraDevice::readItemTree(const TreeReader& read)
{
    m_core->readTree(read);
}

bool UsbCameraDevice::canDeleteOneFile() const
{
    return m_core->canDeleteOneFile();
}

Expected<void, phonescore::PhoneError>
UsbCameraDevice::readObject(quint32 handle, qint64 size, const PTPUsbChannel::Sink& sink, std::stop_token stop)
{
    qint64 received = 0;
    const PTPUsbChannel::Sink counted = [&](QByteArrayView piece) {
        received += piece.size();
        return sink(piece);
    };
    const auto response = m_core->channel().transact(phonescore::PTPCodec::command(UsbOp::getObject, {handle}),
                                                     std::nullopt, counted, std::move(stop), size);
    if (!response)
        return Unexpected(response.error());
    const auto code = usbResponseCode(*response);
    if (code != phonescore::PTPCodec::Response::ok)
        return Unexpected(code ? phonescore::phoneErrorFromPTPResponse(*code) : PhoneError::unknown);
    if (received != size) {
        qCWarning(lcPhones).noquote()
            << QStringLiteral("objeto %1 do aparelho USB veio com %2 de %3 bytes").arg(handle).arg(received).arg(size);
        return Unexpected(PhoneError::unknown);
    }
    return {};
}

void UsbCameraDevice::requestDownload(const CameraDeviceItemPtr& file, const QString& folder, const QString& fileName,
                                      bool overwrite, Done done, std::stop_token stop)
{
    if (m_core->isRemoved()) {
        done(PhoneError::disconnected);
        return;
    }
    // The name is one entry of the folder and nothing else: never a path, never the folder or its parent.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(QChar(0)) || fileName == u"."
        || fileName == u"..") {
        qCWarning(lcPhones).noquote() << QStringLiteral("nome de destino recusado para um arquivo do aparelho USB");
        done(PhoneError::unknown);
        return;
    }
    if (!file || !file->isFile() || file->ptpHandle == 0) {
        done(PhoneError::notFound);
        return;
    }
    const auto size = m_core->objectSize(file, stop);
    if (!size || *size < 0) {
        qCWarning(lcPhones).noquote()
            << QStringLiteral("objeto %1 do aparelho USB sem tamanho conhecido não baixado").arg(file->ptpHandle);
        done(size ? PhoneError::unknown : size.error());
        return;
    }
    const QByteArray folderBytes = FileNameCodec::encode(folder);
    const QByteArray nameBytes = FileNameCodec::encode(fileName);
    const UniqueFd dir(::open(folderBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        const int error = errno;
        qCWarning(lcPhones).noquote()
            << QStringLiteral("pasta de destino não abriu: %1").arg(platform::errnoText(error));
        done(PhoneError::unknown);
        return;
    }
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    const UniqueFd out(::openat(dir.get(), nameBytes.constData(), flags, 0666));
    if (out.get() < 0) {
        const int error = errno;
        qCWarning(lcPhones).noquote()
            << QStringLiteral("arquivo de destino não abriu: %1").arg(platform::errnoText(error));
        done(error == ENOSPC ? PhoneError::noSpace : PhoneError::unknown);
        return;
    }
    const int fd = out.get();
    const PTPUsbChannel::Sink sink = [fd](QByteArrayView piece) -> std::optional<PhoneError> {
        for (qsizetype at = 0; at < piece.size();) {
            const ssize_t wrote = ::write(fd, piece.constData() + at, size_t(piece.size() - at));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                const int error = wrote < 0 ? errno : EIO;
                qCWarning(lcPhones).noquote()
                    << QStringLiteral("arquivo de destino não gravou: %1").arg(platform::errnoText(error));
                return error == ENOSPC || error == EDQUOT ? PhoneError::noSpace : PhoneError::unknown;
            }
            at += wrote;
        }
        return std::nullopt;
    };
    const auto read = readObject(file->ptpHandle, *size, sink, std::move(stop));
    if (!read) {
        // No half file under the name the caller will look for.
        ::unlinkat(dir.get(), nameBytes.constData(), 0);
        done(read.error());
        return;
    }
    done(std::nullopt);
}

void UsbCameraDevice::requestThumbnail(const CameraDeviceItemPtr& file, int, ThumbnailDone done, std::stop_token stop)
{
    if (!file || !file->isFile() || file->ptpHandle == 0) {
        done(std::nullopt, std::nullopt);
        return;
    }
    const auto reply = m_core->exchange(UsbOp::getThumb, {file->ptpHandle}, std::move(stop));
    if (!reply) {
        done(std::nullopt, reply.error());
        return;
    }
    const auto code = usbResponseCode(reply->response);
    if (code != phonescore::PTPCodec::Response::ok) {
        done(std::nullopt, code ? phonescore::phoneErrorFromPTPResponse(*code) : PhoneError::unknown);
        return;
    }
    done(reply->data.isEmpty() ? std::nullopt : std::optional<QByteArray>(reply->data), std::nullopt);
}

void UsbCameraDevice::requestDelete(const QList<CameraDeviceItemPtr>& items, Done done, std::stop_token stop)
{
    QList<CameraDeviceItemPtr> deleted;
    std::optional<CameraDeviceError> failure;
    for (const CameraDeviceItemPtr& item : items) {
        if (!item || item->ptpHandle == 0) {
            failure = PhoneError::notFound;
            continue;
        }
        const auto reply = m_core->exchange(UsbOp::deleteObject, {item->ptpHandle, 0}, stop);
        const auto code = reply ? usbResponseCode(reply->response) : std::nullopt;
        if (!reply)
            failure = reply.error();
        else if (code != phonescore::PTPCodec::Response::ok)
            failure = code ? phonescore::phoneErrorFromPTPResponse(*code) : PhoneError::unknown;
        else if (m_core->dropFromTree(item))
            deleted.append(item);
    }
    if (!deleted.isEmpty())
        if (const auto d = m_core->delegate())
            d->cameraDeviceDidRemoveItems(deleted);
    done(failure);
}

void UsbCameraDevice::requestSendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, PTPDone done,
                                     std::stop_token stop)
{
    auto reply = m_core->channel().exchange(command, outData, std::move(stop));
    if (!reply) {
        done(QByteArray(), QByteArray(), reply.error());
        return;
    }
    done(std::move(reply->data), std::move(reply->response), std::nullopt);
}

}  // namespace qv::phones
