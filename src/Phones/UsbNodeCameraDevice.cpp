#include "Phones/UsbNodeCameraDevice.h"

#include "Phones/LibUsbLink.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

Expected<std::shared_ptr<UsbLink>, UsbOpenFailure> usbNodeOpen(const QString& deviceNode)
{
    if (deviceNode.isEmpty()) {
        qCWarning(lcPhones).noquote() << QStringLiteral("aparelho USB sem nó de dispositivo");
        return Unexpected(UsbOpenFailure{phonescore::PhoneAccessProblem::unreadable});
    }
    auto link = LibUsbLink::open(deviceNode);
    if (!link)
        return Unexpected(link.error());
    return std::shared_ptr<UsbLink>(std::move(*link));
}

}  // namespace

std::shared_ptr<UsbNodeCameraDevice> UsbNodeCameraDevice::make(QString deviceNode, LinkOpener open,
                                                               UsbCameraDevice::Options options)
{
    return std::make_shared<UsbNodeCameraDevice>(Private{}, std::move(deviceNode),
                                                 open ? std::move(open) : LinkOpener(usbNodeOpen), options);
}

UsbNodeCameraDevice::UsbNodeCameraDevice(Private, QString deviceNode, LinkOpener open,
                                         UsbCameraDevice::Options options)
    : m_deviceNode(std::move(deviceNode)), m_open(std::move(open)), m_options(options)
{
}

Expected<std::shared_ptr<UsbCameraDevice>, phonescore::PhoneError> UsbNodeCameraDevice::device()
{
    const std::lock_guard making(m_making);
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed)
            return Unexpected(PhoneError::disconnected);
        if (m_device)
            return m_device;
    }
    auto link = m_open(m_deviceNode);
    if (!link) {
        std::shared_ptr<CameraDeviceDelegate> delegate;
        {
            const std::lock_guard lock(m_mutex);
            delegate = m_delegate.lock();
        }
        if (link.error().problem && delegate)
            delegate->deviceCouldNotOpen(*link.error().problem);
        return Unexpected(link.error().phoneError());
    }
    auto made = UsbCameraDevice::make(std::move(*link), m_options);
    {
        const std::lock_guard lock(m_mutex);
        if (!m_removed) {
            made->setDelegate(m_delegate);
            m_device = made;
            return made;
        }
    }
    // Unplugged while the node was opening: the device is let go and the phone was already told.
    return Unexpected(PhoneError::disconnected);
}

std::shared_ptr<UsbCameraDevice> UsbNodeCameraDevice::made() const
{
    const std::lock_guard lock(m_mutex);
    return m_device;
}

bool UsbNodeCameraDevice::isOpened() const
{
    return made() != nullptr;
}

void UsbNodeCameraDevice::deviceRemoved()
{
    std::shared_ptr<UsbCameraDevice> device;
    std::shared_ptr<CameraDeviceDelegate> delegate;
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed)
            return;
        m_removed = true;
        device = m_device;
        if (!device)
            delegate = m_delegate.lock();
    }
    if (device) {
        device->deviceRemoved();
        return;
    }
    qCInfo(lcPhones).noquote() << QStringLiteral("aparelho USB removido");
    if (delegate)
        delegate->didRemoveDevice();
}

void UsbNodeCameraDevice::setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate)
{
    const std::lock_guard lock(m_mutex);
    m_delegate = delegate;
    if (m_device)
        m_device->setDelegate(std::move(delegate));
}

void UsbNodeCameraDevice::requestOpenSession(Done done)
{
    auto d = device();
    if (!d) {
        done(d.error());
        return;
    }
    (*d)->requestOpenSession(std::move(done));
}

void UsbNodeCameraDevice::requestCloseSession(Done done)
{
    if (const auto d = made()) {
        d->requestCloseSession(std::move(done));
        return;
    }
    // Never opened: no session to close, and the receiver hears so as it would from the device.
    std::shared_ptr<CameraDeviceDelegate> delegate;
    {
        const std::lock_guard lock(m_mutex);
        delegate = m_delegate.lock();
    }
    if (delegate)
        delegate->deviceDidCloseSession(std::nullopt);
    done(std::nullopt);
}

void UsbNodeCameraDevice::readItemTree(const TreeReader& read)
{
    if (const auto d = made())
        d->readItemTree(read);
    else
        read({}, {});
}

bool UsbNodeCameraDevice::canDeleteOneFile() const
{
    const auto d = made();
    return d && d->canDeleteOneFile();
}

void UsbNodeCameraDevice::requestDownload(const CameraDeviceItemPtr& file, const QString& folder,
                                          const QString& fileName, bool overwrite, Done done, std::stop_token stop)
{
    auto d = device();
    if (!d) {
        done(d.error());
        return;
    }
    (*d)->requestDownload(file, folder, fileName, overwrite, std::move(done), std::move(stop));
}

void UsbNodeCameraDevice::requestThumbnail(const CameraDeviceItemPtr& file, int maxPixelSize, ThumbnailDone done,
                                           std::stop_token stop)
{
    auto d = device();
    if (!d) {
        done(std::nullopt, d.error());
        return;
    }
    (*d)->requestThumbnail(file, maxPixelSize, std::move(done), std::move(stop));
}

void UsbNodeCameraDevice::requestDelete(const QList<CameraDeviceItemPtr>& items, Done done, std::stop_token stop)
{
    auto d = device();
    if (!d) {
        done(d.error());
        return;
    }
    (*d)->requestDelete(items, std::move(done), std::move(stop));
}

void UsbNodeCameraDevice::requestSendPTP(const QByteArray& command, const std::optional<QByteArray>& outData,
                                         PTPDone done, std::stop_token stop)
{
    auto d = device();
    if (!d) {
        done({}, {}, d.error());
        return;
    }
    (*d)->requestSendPTP(command, outData, std::move(done), std::move(stop));
}

}  // namespace qv::phones
