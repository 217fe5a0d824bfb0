#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <QString>

#include "Phones/CameraDevice.h"
#include "Phones/UsbCameraDevice.h"
#include "Phones/UsbLink.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

/// The camera device of a USB phone known by its device node. Nothing touches the node before a request needs the
/// phone: the first one opens it (on the requester's thread, an I/O-pool thread for the driver's session) and makes
/// the USB camera device over it, to which every later request goes. A node that does not open fails that request
/// with its error, tells the receiver why when the user can act on it, and is tried again by the next one. Reading
/// the tree, the capabilities and a close need no node. Any thread.
class UsbNodeCameraDevice final : public CameraDevice {
    struct Private {};

public:
    using PhoneError = phonescore::PhoneError;
    using LinkOpener = std::function<Expected<std::shared_ptr<UsbLink>, UsbOpenFailure>(const QString& deviceNode)>;

    /// `open` is `LibUsbLink::open` unless given.
    static std::shared_ptr<UsbNodeCameraDevice> make(QString deviceNode, LinkOpener open = {},
                                                     UsbCameraDevice::Options options = {});
    UsbNodeCameraDevice(Private, QString deviceNode, LinkOpener open, UsbCameraDevice::Options options);

    /// The watcher's word that the phone was unplugged: the removal message, once; afterwards the node is never
    /// opened and requests fail `disconnected`.
    void deviceRemoved();
    /// Whether the node was opened.
    bool isOpened() const;

    // ---- CameraDevice
    void setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) override;
    void requestOpenSession(Done done) override;
    void requestCloseSession(Done done) override;
    void readItemTree(const TreeReader& read) override;
    bool canDeleteOneFile() const override;
    bool canAcceptPTPCommands() const override { return true; }
    void requestDownload(const CameraDeviceItemPtr& file, const QString& folder, const QString& fileName,
                         bool overwrite, Done done, std::stop_token stop) override;
    void requestThumbnail(const CameraDeviceItemPtr& file, int maxPixelSize, ThumbnailDone done,
                          std::stop_token stop) override;
    void requestDelete(const QList<CameraDeviceItemPtr>& items, Done done, std::stop_token stop) override;
    void requestSendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, PTPDone done,
                        std::stop_token stop) override;

private:
    /// The USB camera device, made when there is none yet.
    Expected<std::shared_ptr<UsbCameraDevice>, PhoneError> device();
    /// The USB camera device when it was made.
    std::shared_ptr<UsbCameraDevice> made() const;

    const QString m_deviceNode;
    const LinkOpener m_open;
    const UsbCameraDevice::Options m_options;

    std::mutex m_making;  // one opening of the node at a time; never taken by the requests that need no node
    mutable std::mutex m_mutex;  // guards the members below, never held while calling out
    std::weak_ptr<CameraDeviceDelegate> m_delegate;
    std::shared_ptr<UsbCameraDevice> m_device;
    bool m_removed = false;
};

}  // namespace qv::phones
