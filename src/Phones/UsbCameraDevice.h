#pragma once

#include <chrono>
#include <memory>

#include "Phones/CameraDevice.h"
#include "Phones/PTPUsbChannel.h"
#include "Phones/UsbLink.h"

namespace qv::phones {

class UsbCameraDeviceCore;

struct UsbCameraDeviceOptions {
    PTPUsbChannel::Options channel;
    /// How long one read of the interrupt pipe waits before the reader looks at its stop request again.
    std::chrono::milliseconds eventPoll{250};
    /// The most items a catalogue holds; a device announcing more is read no further.
    qsizetype maxItems = qsizetype(1) << 20;
};

/// The camera device of a USB phone: PTP and MTP over a `UsbLink` with the suite's codec. An open request claims
/// the interface, opens the PTP session, reads DeviceInfo and the storages and then builds the first storage's tree
/// folder by folder on the device's own thread, ending with the complete-catalogue message; a phone without
/// storages, or one that answers Store Not Available or Device Busy, is restricted until a Store Added event. One
/// reader thread turns the interrupt pipe's events into item and capability messages. Transfers run on the
/// caller's thread and complete before returning; one PTP transaction at a time per device.
class UsbCameraDevice final : public CameraDevice {
public:
    using PhoneError = phonescore::PhoneError;

    using Options = UsbCameraDeviceOptions;

    static std::shared_ptr<UsbCameraDevice> make(std::shared_ptr<UsbLink> link, Options options = {},
                                                 CameraPause pause = systemCameraPause());
    ~UsbCameraDevice() override;

    /// The watcher's word that the phone was unplugged: the removal message, once.
    void deviceRemoved();
    /// A whole object of `size` bytes read into `sink` as it arrives (downloads go through it); a data phase that
    /// announces or brings more fails before the excess is taken, one that ends short fails after it.
    [[nodiscard]] Expected<void, PhoneError> readObject(quint32 handle, qint64 size, const PTPUsbChannel::Sink& sink,
                                                        std::stop_token stop);

    // ---- CameraDevice
    void setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) override;
    void requestOpenSession(Done done) override;
    void requestCloseSession(Done done) override;
    void readItemTree(const TreeReader& read) override;
    bool canDeleteOneFile() const override;
    bool canAcceptPTPCommands() const override { return true; }
    /// Into `folder` through `openat` with `O_NOFOLLOW`; a name holding "/" or equal to "." or ".." is refused. The
    /// file's size in the catalogue (or, past 32 bits, its size property) bounds what is written; without either the
    /// download is `unsupported`, and a download that fails leaves no file.
    void requestDownload(const CameraDeviceItemPtr& file, const QString& folder, const QString& fileName,
                         bool overwrite, Done done, std::stop_token stop) override;
    void requestThumbnail(const CameraDeviceItemPtr& file, int maxPixelSize, ThumbnailDone done,
                          std::stop_token stop) override;
    void requestDelete(const QList<CameraDeviceItemPtr>& items, Done done, std::stop_token stop) override;
    void requestSendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, PTPDone done,
                        std::stop_token stop) override;

    struct Private {};
    UsbCameraDevice(Private, std::shared_ptr<UsbCameraDeviceCore> core);

private:
    std::shared_ptr<UsbCameraDeviceCore> m_core;
};

}  // namespace qv::phones
