#include "Phones/LibUsbLink.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include <libusb.h>

#include "Platform/ErrnoText.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

constexpr unsigned int kLibUsbControlTimeoutMs = 2000;
constexpr uint8_t kLibUsbCancelRequest = 0x64;
constexpr uint8_t kLibUsbGetDeviceStatus = 0x67;
constexpr uint16_t kLibUsbCancelCode = 0x4001;

UsbStatus libUsbStatus(int error)
{
    switch (error) {
    case LIBUSB_SUCCESS:
        return UsbStatus::ok;
    case LIBUSB_ERROR_TIMEOUT:
        return UsbStatus::timedOut;
    case LIBUSB_ERROR_PIPE:
        return UsbStatus::stalled;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return UsbStatus::gone;
    case LIBUSB_ERROR_BUSY:
        return UsbStatus::busy;
    case LIBUSB_ERROR_ACCESS:
        return UsbStatus::denied;
    default:
        return UsbStatus::failed;
    }
}

unsigned int libUsbTimeout(std::chrono::milliseconds timeout)
{
    // 0 would mean no time-out at all.
    return unsigned(std::clamp<qint64>(timeout.count(), 1, qint64(UINT_MAX)));
}

}  // namespace

Expected<std::shared_ptr<LibUsbLink>, UsbOpenFailure> LibUsbLink::open(const QString& deviceNode)
{
    using Problem = phonescore::PhoneAccessProblem;
    const QByteArray node = FileNameCodec::encode(deviceNode);
    const int fd = ::open(node.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENODEV || error == ENXIO)
            return Unexpected(UsbOpenFailure{});
        if (error == EACCES || error == EPERM) {
            qCWarning(lcPhones).noquote()
                << QStringLiteral("sem permissão de leitura e escrita em %1 (a regra udev 70-quorvelle-phones.rules "
                                  "dá acesso ao usuário da sessão): %2")
                       .arg(FileNameCodec::displayed(deviceNode), platform::errnoText(error));
            return Unexpected(UsbOpenFailure{Problem::permission});
        }
        qCWarning(lcPhones).noquote()
            << QStringLiteral("%1 não abriu: %2").arg(FileNameCodec::displayed(deviceNode), platform::errnoText(error));
        return Unexpected(UsbOpenFailure{error == EBUSY ? Problem::busy : Problem::unreadable});
    }
    // The device is given by its node: libusb must not scan the buses for others.
    libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS) {
        ::close(fd);
        qCWarning(lcPhones).noquote() << QStringLiteral("libusb não iniciou");
        return Unexpected(UsbOpenFailure{Problem::unreadable});
    }
    libusb_device_handle* handle = nullptr;
    const int wrapped = libusb_wrap_sys_device(context, intptr_t(fd), &handle);
    if (wrapped != LIBUSB_SUCCESS) {
        libusb_exit(context);
        ::close(fd);
        qCWarning(lcPhones).noquote() << QStringLiteral("%1: libusb recusou o aparelho (%2)")
                                             .arg(FileNameCodec::displayed(deviceNode),
                                                  QString::fromUtf8(libusb_error_name(wrapped)));
        return Unexpected(*UsbOpenFailure::of(libUsbStatus(wrapped)));
    }
    auto link = std::make_shared<LibUsbLink>(Private{}, fd, context, handle);
    switch (link->findInterface()) {
    case Interface::found:
        return link;
    case Interface::none:
        qCWarning(lcPhones).noquote() << QStringLiteral("%1 não oferece interface PTP nem MTP (modo só carga?)")
                                             .arg(FileNameCodec::displayed(deviceNode));
        return Unexpected(UsbOpenFailure{Problem::chargeOnly});
    case Interface::unread:
        break;
    }
    qCWarning(lcPhones).noquote()
        << QStringLiteral("%1: a configuração do aparelho não foi lida").arg(FileNameCodec::displayed(deviceNode));
    return Unexpected(UsbOpenFailure{Problem::unreadable});
}

LibUsbLink::LibUsbLink(Private, int fd, libusb_context* context, libusb_device_handle* handle)
    : m_fd(fd), m_context(context), m_handle(handle)
{
}

LibUsbLink::~LibUsbLink()
{
    if (m_claimed)
        libusb_release_interface(m_handle, m_interface);
    libusb_close(m_handle);
    libusb_exit(m_context);
    ::close(m_fd);
}

LibUsbLink::Interface LibUsbLink::findInterface()
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(m_handle), &config) != LIBUSB_SUCCESS || !config)
        return Interface::unread;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& interface = config->interface[i];
        for (int a = 0; a < interface.num_altsetting && !found; ++a) {
            const libusb_interface_descriptor& d = interface.altsetting[a];
            bool stillImage =
                d.bInterfaceClass == LIBUSB_CLASS_IMAGE && d.bInterfaceSubClass == 1 && d.bInterfaceProtocol == 1;
            if (!stillImage && d.bInterfaceClass == LIBUSB_CLASS_VENDOR_SPEC && d.iInterface != 0) {
                unsigned char name[64] = {};
                const int length = libusb_get_string_descriptor_ascii(m_handle, d.iInterface, name, sizeof name);
                stillImage = length == 3 && QByteArrayView(reinterpret_cast<char*>(name), 3) == "MTP";
            }
            if (!stillImage)
                continue;
            unsigned char in = 0;
            unsigned char out = 0;
            unsigned char events = 0;
            int packet = 0;
            for (int e = 0; e < d.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = d.endpoint[e];
                const int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
                const bool input = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
                if (type == LIBUSB_TRANSFER_TYPE_BULK && input) {
                    in = ep.bEndpointAddress;
                    packet = ep.wMaxPacketSize & 0x7FF;
                } else if (type == LIBUSB_TRANSFER_TYPE_BULK) {
                    out = ep.bEndpointAddress;
                } else if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && input) {
                    events = ep.bEndpointAddress;
                }
            }
            if (in == 0 || out == 0)
                continue;
            m_interface = d.bInterfaceNumber;
            m_bulkIn = in;
            m_bulkOut = out;
            m_interruptIn = events;
            m_packet = packet > 0 ? packet : 512;
            found = true;
        }
    }
    libusb_free_config_descriptor(config);
    return found ? Interface::found : Interface::none;
}

UsbStatus LibUsbLink::claim()
{
    if (m_claimed)
        return UsbStatus::ok;
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
    const int claimed = libusb_claim_interface(m_handle, m_interface);
    m_claimed = claimed == LIBUSB_SUCCESS;
    return libUsbStatus(claimed);
}

UsbCount LibUsbLink::transfer(unsigned char endpoint, bool interrupt, unsigned char* data, qsizetype length,
                              std::chrono::milliseconds timeout)
{
    if (length < 0 || length > INT_MAX)
        return UsbCount{UsbStatus::failed, 0};
    int moved = 0;
    const int result =
        interrupt ? libusb_interrupt_transfer(m_handle, endpoint, data, int(length), &moved, libUsbTimeout(timeout))
                  : libusb_bulk_transfer(m_handle, endpoint, data, int(length), &moved, libUsbTimeout(timeout));
    return UsbCount{libUsbStatus(result), qsizetype(std::max(moved, 0))};
}

UsbCount LibUsbLink::bulkOut(QByteArrayView data, std::chrono::milliseconds timeout)
{
    // libusb does not write through the pointer of an outgoing transfer.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data.data()));
    unsigned char none = 0;
    return transfer(m_bulkOut, false, data.isEmpty() ? &none : bytes, data.size(), timeout);
}

UsbCount LibUsbLink::bulkIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout)
{
    return transfer(m_bulkIn, false, reinterpret_cast<unsigned char*>(into), capacity, timeout);
}

UsbCount LibUsbLink::interruptIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout)
{
    if (m_interruptIn == 0)
        return UsbCount{UsbStatus::timedOut, 0};
    return transfer(m_interruptIn, true, reinterpret_cast<unsigned char*>(into), capacity, timeout);
}

UsbStatus LibUsbLink::cancelRequest(quint32 transactionId)
{
    unsigned char data[6] = {
        uint8_t(kLibUsbCancelCode & 0xFF), uint8_t(kLibUsbCancelCode >> 8), uint8_t(transactionId & 0xFF),
        uint8_t(transactionId >> 8),       uint8_t(transactionId >> 16),    uint8_t(transactionId >> 24),
    };
    const int sent = libusb_control_transfer(
        m_handle,
        uint8_t(LIBUSB_ENDPOINT_OUT) | uint8_t(LIBUSB_REQUEST_TYPE_CLASS) | uint8_t(LIBUSB_RECIPIENT_INTERFACE),
        kLibUsbCancelRequest, 0, uint16_t(m_interface), data, sizeof data, kLibUsbControlTimeoutMs);
    return sent < 0 ? libUsbStatus(sent) : UsbStatus::ok;
}

UsbStatus LibUsbLink::deviceStatus(QByteArray& status)
{
    unsigned char data[32] = {};
    const int read = libusb_control_transfer(
        m_handle,
        uint8_t(LIBUSB_ENDPOINT_IN) | uint8_t(LIBUSB_REQUEST_TYPE_CLASS) | uint8_t(LIBUSB_RECIPIENT_INTERFACE),
        kLibUsbGetDeviceStatus, 0, uint16_t(m_interface), data, sizeof data, kLibUsbControlTimeoutMs);
    if (read < 0)
        return libUsbStatus(read);
    status = QByteArray(reinterpret_cast<char*>(data), read);
    return UsbStatus::ok;
}

UsbStatus LibUsbLink::clearHalt(Endpoint endpoint)
{
    const unsigned char address = endpoint == Endpoint::bulkIn    ? m_bulkIn
                                  : endpoint == Endpoint::bulkOut ? m_bulkOut
                                                                  : m_interruptIn;
    if (address == 0)
        return UsbStatus::ok;
    return libUsbStatus(libusb_clear_halt(m_handle, address));
}

}  // namespace qv::phones
