#include "EmulatedUsbPhone.h"

#include <cerrno>
#include <cstddef>
#include <endian.h>
#include <sys/ioctl.h>

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <gtest/gtest.h>

namespace qv::phones::test {

namespace {

constexpr auto kEmulatedTick = std::chrono::milliseconds(5);

void putLe16(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

QByteArray emulatedHex(int value, int digits)
{
    return QByteArray::number(value, 16).rightJustified(digits, '0');
}

UMockdevIoctlData* resolved(UMockdevIoctlData* data, gsize offset, gsize length)
{
    GError* error = nullptr;
    UMockdevIoctlData* out = umockdev_ioctl_data_resolve(data, offset, length, &error);
    if (error) {
        ADD_FAILURE() << "umockdev: " << error->message;
        g_error_free(error);
    }
    return out;
}

int urbStatus(UsbStatus status)
{
    switch (status) {
    case UsbStatus::ok:
        return 0;
    case UsbStatus::stalled:
        return -EPIPE;
    case UsbStatus::gone:
        return -ENODEV;
    default:
        return -EPROTO;
    }
}

}  // namespace

/// One submitted URB: its data as umockdev resolved it from the client (kept until it is reaped) and the client's
/// address of it, which a discard names.
struct EmulatedUsbPhone::Urb {
    UMockdevIoctlData* data = nullptr;
    quint64 clientAddress = 0;
    int endpoint = 0;
    int type = 0;
    UMockdevIoctlData* buffer = nullptr;
    int length = 0;

    usbdevfs_urb* urb() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
    ~Urb() { g_object_unref(data); }
};

EmulatedUsbPhone::EmulatedUsbPhone(UMockdevTestbed* testbed, std::shared_ptr<FakeUsbLink> device, Device description)
    : m_testbed(testbed), m_device(std::move(device)), m_description(std::move(description))
{
    const QByteArray devnum = QByteArray::number(m_description.devnum).rightJustified(3, '0');
    QByteArray triples = ":";
    for (const Interface& i : m_description.interfaces)
        triples += emulatedHex(i.interfaceClass, 2) + emulatedHex(i.subclass, 2) + emulatedHex(i.protocol, 2) + ':';
    m_sysfs = "/sys/devices/pci0000:00/usb1/" + m_description.port;
    // umockdev reads the node's bytes in upper-case hexadecimal only.
    QByteArray record = "P: /devices/pci0000:00/usb1/" + m_description.port + "\nN: bus/usb/001/" + devnum + "=" +
                        descriptors().toHex().toUpper() +
                        "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/" + devnum +
                        "\nE: BUSNUM=001\nE: DEVNUM=" + devnum + "\nE: ID_USB_INTERFACES=" + triples +
                        "\nE: ID_SERIAL_SHORT=" + m_description.serial + "\nA: busnum=1\nA: devnum=" +
                        QByteArray::number(m_description.devnum) + "\nA: idVendor=" +
                        emulatedHex(m_description.vendor, 4) + "\nA: idProduct=" +
                        emulatedHex(m_description.product, 4) + "\nA: serial=" +
                        m_description.serial + "\nA: product=" + m_description.productName + "\n";
    for (int n = 0; n < m_description.interfaces.size(); ++n) {
        const Interface& i = m_description.interfaces[n];
        record += "\nP: /devices/pci0000:00/usb1/" + m_description.port + "/" + m_description.port + ":1." +
                  QByteArray::number(n) + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceClass=" +
                  emulatedHex(i.interfaceClass, 2) +
                  "\nA: bInterfaceSubClass=" + emulatedHex(i.subclass, 2) +
                  "\nA: bInterfaceProtocol=" + emulatedHex(i.protocol, 2) + "\n";
        if (!i.name.isEmpty())
            record += "A: interface=" + i.name + "\n";
    }
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, record.constData(), &error)) {
        ADD_FAILURE() << "umockdev: " << error->message;
        g_error_free(error);
        return;
    }
    m_handler = umockdev_ioctl_base_new();
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&EmulatedUsbPhone::onIoctl), this);
    if (!umockdev_testbed_attach_ioctl(m_testbed, QByteArray("/dev/bus/usb/001/" + devnum).constData(), m_handler, &error)) {
        ADD_FAILURE() << "umockdev: " << error->message;
        g_error_free(error);
    }
    m_clock = std::thread([this] { tick(); });
}

EmulatedUsbPhone::~EmulatedUsbPhone()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_clock.joinable())
        m_clock.join();
    if (m_handler) {
        umockdev_testbed_detach_ioctl(m_testbed, deviceNode().toUtf8().constData(), nullptr);
        g_object_unref(m_handler);
    }
    const std::lock_guard lock(m_mutex);
    m_pending.clear();
    m_done.clear();
}

QString EmulatedUsbPhone::deviceNode() const
{
    return QStringLiteral("/dev/bus/usb/001/%1").arg(m_description.devnum, 3, 10, QLatin1Char('0'));
}

QList<int> EmulatedUsbPhone::claimedInterfaces() const
{
    const std::lock_guard lock(m_mutex);
    return m_claims;
}

QSet<int> EmulatedUsbPhone::endpointsUsed() const
{
    const std::lock_guard lock(m_mutex);
    return m_endpoints;
}

QList<int> EmulatedUsbPhone::clearedHalts() const
{
    const std::lock_guard lock(m_mutex);
    return m_halts;
}

int EmulatedUsbPhone::discardedUrbs() const
{
    const std::lock_guard lock(m_mutex);
    return m_discarded;
}

QByteArray EmulatedUsbPhone::descriptors() const
{
    QByteArray device;
    device.append(char(18)).append(char(USB_DT_DEVICE));
    putLe16(device, 0x0200);
    device.append(char(0)).append(char(0)).append(char(0)).append(char(64));
    putLe16(device, m_description.vendor);
    putLe16(device, m_description.product);
    putLe16(device, 0x0100);
    device.append(char(1)).append(char(2)).append(char(3)).append(char(1));

    QByteArray body;
    for (int n = 0; n < m_description.interfaces.size(); ++n) {
        const Interface& i = m_description.interfaces[n];
        body.append(char(9)).append(char(USB_DT_INTERFACE)).append(char(n)).append(char(0)).append(char(3));
        body.append(char(i.interfaceClass)).append(char(i.subclass)).append(char(i.protocol));
        body.append(char(i.name.isEmpty() ? 0 : 4 + n));
        const int packet = m_description.packetSize;
        const struct {
            int address;
            int type;
            int size;
        } endpoints[] = {{0x81 + 3 * n, USB_ENDPOINT_XFER_BULK, packet},
                         {0x02 + 3 * n, USB_ENDPOINT_XFER_BULK, packet},
                         {0x83 + 3 * n, USB_ENDPOINT_XFER_INT, 28}};
        for (const auto& e : endpoints) {
            body.append(char(7)).append(char(USB_DT_ENDPOINT)).append(char(e.address)).append(char(e.type));
            putLe16(body, e.size);
            body.append(char(e.type == USB_ENDPOINT_XFER_INT ? 6 : 0));
        }
    }
    QByteArray config;
    config.append(char(9)).append(char(USB_DT_CONFIG));
    putLe16(config, 9 + int(body.size()));
    config.append(char(m_description.interfaces.size())).append(char(1)).append(char(0));
    config.append(char(0x80)).append(char(0xFA));
    return device + config + body;
}

QByteArray EmulatedUsbPhone::stringDescriptor(int index) const
{
    QByteArray text;
    if (index == 0) {
        QByteArray languages;
        languages.append(char(4)).append(char(USB_DT_STRING));
        putLe16(languages, 0x0409);
        return languages;
    }
    if (index == 2)
        text = m_description.productName;
    else if (index == 3)
        text = m_description.serial;
    else if (index >= 4 && index - 4 < m_description.interfaces.size())
        text = m_description.interfaces[index - 4].name;
    else
        return {};
    QByteArray out;
    out.append(char(2 + 2 * text.size())).append(char(USB_DT_STRING));
    for (const char c : text)
        putLe16(out, quint8(c));
    return out;
}

int EmulatedUsbPhone::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    return static_cast<EmulatedUsbPhone*>(self)->handle(client);
}

bool EmulatedUsbPhone::handle(UMockdevIoctlClient* client)
{
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const auto answerU32 = [&](quint32 value) {
        *reinterpret_cast<quint32*>(resolved(arg, 0, sizeof(quint32))->data) = value;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    };
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        // A host controller with scatter-gather: libusb sends one URB per transfer whatever its length.
        return answerU32(USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                         USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT);
    case USBDEVFS_CONNECTINFO: {
        auto* info = reinterpret_cast<usbdevfs_connectinfo*>(resolved(arg, 0, sizeof(usbdevfs_connectinfo))->data);
        info->devnum = unsigned(m_description.devnum);
        info->slow = 0;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_GET_SPEED:
        umockdev_ioctl_client_complete(client, m_description.packetSize > 512 ? USB_SPEED_SUPER : USB_SPEED_HIGH, 0);
        return true;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:  // a disconnect of the kernel's driver: there is none
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return true;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        const int number = int(*reinterpret_cast<quint32*>(resolved(arg, 0, sizeof(quint32))->data));
        if (request == USBDEVFS_RELEASEINTERFACE) {
            const std::lock_guard lock(m_mutex);
            m_claimed = -1;
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        }
        const UsbStatus status = m_device->claim();
        const std::lock_guard lock(m_mutex);
        m_claims.append(number);
        if (status == UsbStatus::ok)
            m_claimed = number;
        umockdev_ioctl_client_complete(client, status == UsbStatus::ok ? 0 : -1,
                                       status == UsbStatus::busy   ? EBUSY
                                       : status == UsbStatus::gone ? ENODEV
                                                                   : (status == UsbStatus::ok ? 0 : EIO));
        return true;
    }
    case USBDEVFS_CLEAR_HALT: {
        const int endpoint = int(*reinterpret_cast<quint32*>(resolved(arg, 0, sizeof(quint32))->data));
        int base = 0;
        {
            const std::lock_guard lock(m_mutex);
            m_halts.append(endpoint);
            base = 3 * std::max(m_claimed, 0);
        }
        const auto which = endpoint == 0x81 + base   ? UsbLink::Endpoint::bulkIn
                           : endpoint == 0x02 + base ? UsbLink::Endpoint::bulkOut
                                                     : UsbLink::Endpoint::interruptIn;
        const UsbStatus status = m_device->clearHalt(which);
        umockdev_ioctl_client_complete(client, status == UsbStatus::ok ? 0 : -1,
                                       status == UsbStatus::ok ? 0 : (status == UsbStatus::gone ? ENODEV : EIO));
        return true;
    }
    case USBDEVFS_CONTROL:
        return control(client, arg);
    case USBDEVFS_SUBMITURB:
        return submit(client, arg);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        return reap(client, arg, request == USBDEVFS_REAPURB);
    case USBDEVFS_DISCARDURB:
        return discard(client, arg);
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return true;
    }
}

bool EmulatedUsbPhone::control(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    UMockdevIoctlData* transfer = resolved(arg, 0, sizeof(usbdevfs_ctrltransfer));
    const auto* setup = reinterpret_cast<usbdevfs_ctrltransfer*>(transfer->data);
    const int length = setup->wLength;
    char* data = length > 0
                     ? reinterpret_cast<char*>(resolved(transfer, offsetof(usbdevfs_ctrltransfer, data), length)->data)
                     : nullptr;
    const int answered = request(setup->bRequestType, setup->bRequest, setup->wValue, data, length);
    umockdev_ioctl_client_complete(client, answered < 0 ? -1 : answered, answered < 0 ? -answered : 0);
    return true;
}

int EmulatedUsbPhone::request(int type, int code, int value, char* data, int length)
{
    const auto answer = [&](const QByteArray& bytes) {
        const int n = std::min(length, int(bytes.size()));
        std::copy_n(bytes.constData(), n, data);
        return n;
    };
    if (type == (USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_DEVICE) && code == USB_REQ_GET_CONFIGURATION)
        return answer(QByteArray(1, char(1)));
    if (type == (USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_DEVICE) && code == USB_REQ_GET_DESCRIPTOR &&
        (value >> 8) == USB_DT_STRING) {
        const QByteArray string = stringDescriptor(value & 0xFF);
        return string.isEmpty() ? -EPIPE : answer(string);
    }
    if (type == (USB_DIR_OUT | USB_TYPE_CLASS | USB_RECIP_INTERFACE) && code == 0x64 && length == 6) {
        const auto* bytes = reinterpret_cast<const uchar*>(data);
        const quint32 transaction = quint32(bytes[2]) | quint32(bytes[3]) << 8 | quint32(bytes[4]) << 16 |
                                    quint32(bytes[5]) << 24;
        return m_device->cancelRequest(transaction) == UsbStatus::ok ? 6 : -EPIPE;
    }
    if (type == (USB_DIR_IN | USB_TYPE_CLASS | USB_RECIP_INTERFACE) && code == 0x67) {
        QByteArray status;
        return m_device->deviceStatus(status) == UsbStatus::ok ? answer(status) : -EPIPE;
    }
    return -EPIPE;
}

bool EmulatedUsbPhone::submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    auto urb = std::make_shared<Urb>();
    urb->clientAddress = *reinterpret_cast<const quint64*>(arg->data);
    urb->data = resolved(arg, 0, sizeof(usbdevfs_urb));
    g_object_ref(urb->data);
    usbdevfs_urb* raw = urb->urb();
    urb->endpoint = raw->endpoint;
    urb->type = raw->type;
    urb->length = std::max(raw->buffer_length, 0);
    if (urb->length > 0)
        urb->buffer = resolved(urb->data, offsetof(usbdevfs_urb, buffer), gsize(urb->length));
    raw->status = -EINPROGRESS;
    raw->actual_length = 0;
    const std::lock_guard lock(m_mutex);
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL)
        m_endpoints.insert(urb->endpoint);
    if (!advance(*urb))
        m_pending.append(urb);
    else
        m_done.append(urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    m_changed.notify_all();
    return true;
}

bool EmulatedUsbPhone::advance(Urb& urb)
{
    usbdevfs_urb* raw = urb.urb();
    const int base = 3 * m_claimed;
    char* bytes = urb.buffer ? reinterpret_cast<char*>(urb.buffer->data) : nullptr;
    const auto finish = [&](UsbCount count) {
        raw->status = urbStatus(count.status);
        raw->actual_length = int(count.count);
        return true;
    };
    if (urb.type == USBDEVFS_URB_TYPE_CONTROL && urb.length >= 8) {
        // libusb sends control requests as URBs: the setup packet, then the data.
        const auto* setup = reinterpret_cast<const usb_ctrlrequest*>(bytes);
        const int answered = request(setup->bRequestType, setup->bRequest, le16toh(setup->wValue), bytes + 8,
                                     std::min<int>(le16toh(setup->wLength), urb.length - 8));
        raw->status = answered < 0 ? answered : 0;
        raw->actual_length = std::max(answered, 0);
        return true;
    }
    if (m_claimed < 0 || (urb.endpoint != 0x81 + base && urb.endpoint != 0x02 + base && urb.endpoint != 0x83 + base))
        return finish(UsbCount{UsbStatus::stalled, 0});
    if (urb.endpoint == 0x02 + base)
        return finish(m_device->bulkOut(QByteArrayView(bytes, urb.length), std::chrono::seconds(5)));
    if (urb.endpoint == 0x83 + base) {
        if (m_heldEvent.isEmpty()) {
            m_heldEvent.resize(urb.length);
            const UsbCount got = m_device->interruptIn(m_heldEvent.data(), urb.length, std::chrono::milliseconds(0));
            m_heldEvent.resize(got.status == UsbStatus::ok ? got.count : 0);
            if (got.status == UsbStatus::gone)
                return finish(got);
            if (m_heldEvent.isEmpty())
                return false;
        }
        const qsizetype n = std::min<qsizetype>(m_heldEvent.size(), urb.length);
        std::copy_n(m_heldEvent.constData(), n, bytes);
        m_heldEvent.clear();
        return finish(UsbCount{UsbStatus::ok, n});
    }
    const UsbCount got = m_device->bulkIn(bytes, urb.length, std::chrono::milliseconds(0));
    if (got.status == UsbStatus::timedOut && got.count == 0)
        return false;  // nothing yet: the transfer waits, as on a real pipe
    return finish(got);
}

void EmulatedUsbPhone::tick()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_changed.wait_for(lock, kEmulatedTick, [this] { return m_stopping; });
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (advance(**it)) {
                m_done.append(*it);
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
    }
}

bool EmulatedUsbPhone::reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_changed.wait(lock, [this] { return m_stopping || !m_done.isEmpty(); });
    if (m_done.isEmpty()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return true;
    }
    const std::shared_ptr<Urb> urb = m_done.takeFirst();
    UMockdevIoctlData* slot = resolved(arg, 0, sizeof(void*));
    umockdev_ioctl_data_set_ptr(slot, 0, urb->data);
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
}

bool EmulatedUsbPhone::discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    const quint64 address = *reinterpret_cast<const quint64*>(arg->data);
    const std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i]->clientAddress != address)
            continue;
        const std::shared_ptr<Urb> urb = m_pending.takeAt(i);
        urb->urb()->status = -ENOENT;
        urb->urb()->actual_length = 0;
        m_done.append(urb);
        ++m_discarded;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    // Already completed: the kernel answers so too, and the URB is reaped as it ended.
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return true;
}

}  // namespace qv::phones::test
