#pragma once

#include <memory>

#include <QString>

#include "Phones/UsbLink.h"
#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/Expected.h"

struct libusb_context;
struct libusb_device_handle;

namespace qv::phones {

/// The still-image interface of a real phone through libusb, opened from its udev device node
/// (`/dev/bus/usb/BBB/DDD`) and wrapped with `libusb_wrap_sys_device`, so that libusb scans no bus. The interface is
/// the PTP one (class 6, subclass 1, protocol 1) or a vendor-specific one named "MTP".
class LibUsbLink final : public UsbLink {
    struct Private {};

public:
    using PhoneError = phonescore::PhoneError;

    /// Why not, with a log line naming the node: gone, no permission to read and write it, held by another program,
    /// no still-image interface (a phone that only charges), or a device that does not answer as one.
    static Expected<std::shared_ptr<LibUsbLink>, UsbOpenFailure> open(const QString& deviceNode);

    LibUsbLink(Private, int fd, libusb_context* context, libusb_device_handle* handle);
    ~LibUsbLink() override;

    UsbStatus claim() override;
    int maxPacketSize() const override { return m_packet; }
    UsbCount bulkOut(QByteArrayView data, std::chrono::milliseconds timeout) override;
    UsbCount bulkIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout) override;
    UsbCount interruptIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout) override;
    UsbStatus cancelRequest(quint32 transactionId) override;
    UsbStatus deviceStatus(QByteArray& status) override;
    UsbStatus clearHalt(Endpoint endpoint) override;

private:
    enum class Interface { found, none, unread };
    /// Finds the interface and its three endpoints; `unread` when the configuration could not be read.
    Interface findInterface();
    UsbCount transfer(unsigned char endpoint, bool interrupt, unsigned char* data, qsizetype length,
                      std::chrono::milliseconds timeout);

    const int m_fd;
    libusb_context* const m_context;
    libusb_device_handle* const m_handle;
    int m_interface = -1;
    unsigned char m_bulkIn = 0;
    unsigned char m_bulkOut = 0;
    unsigned char m_interruptIn = 0;
    int m_packet = 512;
    bool m_claimed = false;
};

}  // namespace qv::phones
