#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>
#include <QSet>

#include "FakeUsbLink.h"

using UMockdevTestbed = struct _UMockdevTestbed;
using UMockdevIoctlBase = struct _UMockdevIoctlBase;
using UMockdevIoctlClient = struct _UMockdevIoctlClient;
using UMockdevIoctlData = struct _UMockdevIoctlData;

namespace qv::phones::test {

/// A USB phone inside an umockdev testbed, down to its device node: sysfs and udev's properties for the device
/// watcher, the descriptors read from the node, and the node's usbdevfs requests (control requests, claims, URBs
/// submitted, reaped and discarded, clear halt) answered by a `FakeUsbLink`'s device side, so that libusb itself runs
/// against it. Interface i has the endpoints 0x81+3i (bulk in), 0x02+3i (bulk out) and 0x83+3i (interrupt in); the
/// URBs of the interface that was claimed reach the fake link, any other URB stalls. The process must run under
/// umockdev-run.
class EmulatedUsbPhone final {
public:
    struct Interface {
        quint8 interfaceClass = 6;
        quint8 subclass = 1;
        quint8 protocol = 1;
        QByteArray name;  ///< its string descriptor, none when empty
    };
    struct Device {
        QByteArray port = "1-2";
        int devnum = 2;
        quint16 vendor = 0x18d1;
        quint16 product = 0x4ee1;
        QByteArray serial = "EMU0001";
        QByteArray productName = "Emulated Phone";
        QList<Interface> interfaces{Interface{}};
        int packetSize = 512;
    };

    EmulatedUsbPhone(UMockdevTestbed* testbed, std::shared_ptr<FakeUsbLink> device, Device description);
    ~EmulatedUsbPhone();
    EmulatedUsbPhone(const EmulatedUsbPhone&) = delete;
    EmulatedUsbPhone& operator=(const EmulatedUsbPhone&) = delete;

    /// "/dev/bus/usb/001/DDD".
    QString deviceNode() const;
    /// The device's sysfs path in the testbed.
    QByteArray sysfsPath() const { return m_sysfs; }

    // ---- records
    /// The interface numbers claimed, in order.
    QList<int> claimedInterfaces() const;
    /// Every endpoint a URB was submitted to.
    QSet<int> endpointsUsed() const;
    /// The halts cleared, by endpoint address.
    QList<int> clearedHalts() const;
    /// URBs libusb discarded before they completed (its time-outs).
    int discardedUrbs() const;

private:
    struct Urb;
    static int onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    bool handle(UMockdevIoctlClient* client);
    bool control(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    /// A control request's answer: the bytes moved, or a negative errno.
    int request(int type, int code, int value, char* data, int length);
    bool submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    bool reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool wait);
    bool discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    /// Moves a waiting transfer on when the device has something for it. With m_mutex held.
    bool advance(Urb& urb);
    void tick();
    QByteArray descriptors() const;
    QByteArray stringDescriptor(int index) const;

    UMockdevTestbed* const m_testbed;
    const std::shared_ptr<FakeUsbLink> m_device;
    const Device m_description;
    QByteArray m_sysfs;
    UMockdevIoctlBase* m_handler = nullptr;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<std::shared_ptr<Urb>> m_pending;
    QList<std::shared_ptr<Urb>> m_done;
    QByteArray m_heldEvent;  // an event read for an interrupt URB that was discarded meanwhile
    int m_claimed = -1;
    QList<int> m_claims;
    QSet<int> m_endpoints;
    QList<int> m_halts;
    int m_discarded = 0;
    bool m_stopping = false;
    std::thread m_clock;  // moves waiting transfers on as the device gets data or events
};

}  // namespace qv::phones::test
