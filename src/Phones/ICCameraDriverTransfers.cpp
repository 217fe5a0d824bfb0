// The camera driver's transfers: download, thumbnail and deletion of catalogue items and the PTP pass-through,
// each one device request whose completion the caller waits for.
#include <condition_variable>
#include <future>

#include "Phones/ICCameraDriver.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

// A completion that can be called once from any thread, and a wait for it. The device calls every completion
// exactly once and the request has no time-out of its own; a device that drops a completion without calling it
// (its layer torn down under the request) is taken as the phone gone, never as an exception out of the driver.
template <class T>
struct DriverCompletion {
    std::shared_ptr<std::promise<T>> promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();

    /// The promise for the completion alone: a completion dropped uncalled then breaks it.
    std::shared_ptr<std::promise<T>> take() { return std::move(promise); }

    std::optional<T> wait()
    {
        try {
            return future.get();
        } catch (const std::future_error&) {
            return std::nullopt;
        }
    }
};

}  // namespace

phonescore::PhoneError translateCameraDeviceError(const CameraDeviceError& error)
{
    if (const auto* phone = std::get_if<phonescore::PhoneError>(&error))
        return *phone;
    const auto& failure = std::get<CameraDeviceFailure>(error);
    if (failure.domain == QLatin1StringView(kCameraDeviceErrorDomain))
        return phonescore::phoneErrorFromImageCapture(failure.code);
    return phonescore::PhoneError::unknown;
}

CameraPause systemCameraPause()
{
    return [](std::chrono::nanoseconds duration, std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        woken.wait_for(lock, stop, duration, [] { return false; });
    };
}

CameraDeviceItemPtr ICCameraDriver::itemOf(qint64 id) const
{
    const std::lock_guard lock(m_mutex);
    return m_items.value(id);
}

phonescore::PhoneError ICCameraDriver::failureOf(const CameraDeviceError& error) const
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed)
            return PhoneError::disconnected;
    }
    return translateCameraDeviceError(error);
}

bool ICCameraDriver::canDeleteOneFile() const
{
    return m_device->canDeleteOneFile();
}

bool ICCameraDriver::canAcceptPTPCommands() const
{
    return m_device->canAcceptPTPCommands();
}

Expected<void, phonescore::PhoneError> ICCameraDriver::download(qint64 item, const QString& folder,
                                                                const QString& fileName, std::stop_token stop)
{
    const CameraDeviceItemPtr file = itemOf(item);
    if (!file || !file->isFile())
        return Unexpected(PhoneError::notFound);
    DriverCompletion<std::optional<CameraDeviceError>> done;
    m_device->requestDownload(
        file, folder, fileName, true,
        [promise = done.take()](const std::optional<CameraDeviceError>& error) { promise->set_value(error); }, stop);
    const auto answered = done.wait();
    if (!answered)
        return Unexpected(PhoneError::disconnected);
    if (!*answered)
        return {};
    return Unexpected(failureOf(**answered));
}

Expected<std::optional<QByteArray>, phonescore::PhoneError> ICCameraDriver::thumbnail(qint64 item, int maxPixelSize,
                                                                                      std::stop_token stop)
{
    const CameraDeviceItemPtr file = itemOf(item);
    if (!file || !file->isFile())
        return std::optional<QByteArray>();
    using Answer = std::pair<std::optional<QByteArray>, std::optional<CameraDeviceError>>;
    DriverCompletion<Answer> done;
    m_device->requestThumbnail(
        file, maxPixelSize,
        [promise = done.take()](std::optional<QByteArray> data, const std::optional<CameraDeviceError>& error) {
            promise->set_value(Answer{std::move(data), error});
        },
        stop);
    auto answered = done.wait();
    if (!answered)
        return Unexpected(PhoneError::disconnected);
    Answer answer = std::move(*answered);
    if (!answer.second)
        return std::move(answer.first);
    const PhoneError failure = failureOf(*answer.second);
    if (failure == PhoneError::disconnected || failure == PhoneError::locked || failure == PhoneError::busy)
        return Unexpected(failure);
    // A phone that cannot make a thumbnail for an item is no failure.
    const auto* coded = std::get_if<CameraDeviceFailure>(&*answer.second);
    qCDebug(lcPhones).noquote()
        << QStringLiteral("aparelho sem miniatura para um item (ICError %1)").arg(coded ? coded->code : 0);
    return std::optional<QByteArray>();
}

Expected<void, phonescore::PhoneError> ICCameraDriver::delete_(qint64 item, std::stop_token stop)
{
    const CameraDeviceItemPtr target = itemOf(item);
    if (!target)
        return Unexpected(PhoneError::notFound);
    DriverCompletion<std::optional<CameraDeviceError>> done;
    m_device->requestDelete(
        {target}, [promise = done.take()](const std::optional<CameraDeviceError>& error) { promise->set_value(error); },
        stop);
    const auto answered = done.wait();
    if (!answered)
        return Unexpected(PhoneError::disconnected);
    if (!*answered)
        return {};
    return Unexpected(failureOf(**answered));
}

Expected<PTPReply, phonescore::PhoneError>
ICCameraDriver::sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, std::stop_token stop)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed)
            return Unexpected(PhoneError::disconnected);
    }
    using Answer = std::pair<PTPReply, std::optional<CameraDeviceError>>;
    DriverCompletion<Answer> done;
    m_device->requestSendPTP(
        command, outData,
        [promise = done.take()](QByteArray data, QByteArray response, const std::optional<CameraDeviceError>& error) {
            promise->set_value(Answer{PTPReply{std::move(data), std::move(response)}, error});
        },
        stop);
    auto answered = done.wait();
    if (!answered)
        return Unexpected(PhoneError::disconnected);
    Answer answer = std::move(*answered);
    if (!answer.second)
        return std::move(answer.first);
    const quint16 operation = command.size() > 7 ? quint16(quint8(command[6]) | quint8(command[7]) << 8) : quint16(0);
    const auto* coded = std::get_if<CameraDeviceFailure>(&*answer.second);
    const auto* phone = std::get_if<PhoneError>(&*answer.second);
    qCCritical(lcPhones).noquote() << QStringLiteral("PTP 0x%1 falhou no ImageCaptureCore: %2 %3")
                                          .arg(QString::number(operation, 16).toUpper(),
                                               coded ? coded->domain
                                                     : QString::fromLatin1(phonescore::kPhoneErrorDomain))
                                          .arg(coded ? coded->code : (phone ? phonescore::errorCode(*phone) : 0));
    return Unexpected(failureOf(*answer.second));
}

}  // namespace qv::phones
