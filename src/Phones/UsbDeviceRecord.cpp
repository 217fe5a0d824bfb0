#include "Phones/UsbDeviceRecord.h"

#include "Phones/DeviceWatcher.h"

namespace qv::phones {

namespace {

constexpr quint8 kStillImageClass = 0x06;
constexpr quint8 kMassStorageClass = 0x08;
constexpr quint8 kVendorClass = 0xFF;

std::optional<QString> usbRecordText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString usbRecordHex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

}  // namespace

std::optional<quint32> UsbDeviceRecord::parseHex(QStringView text, quint32 max)
{
    const QStringView trimmed = text.trimmed();
    // Eight digits hold every value a quint32 may; more would overflow before the bound is seen.
    if (trimmed.isEmpty() || trimmed.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : trimmed) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    if (value > max)
        return std::nullopt;
    return value;
}

QList<UsbInterfaceRecord> UsbDeviceRecord::parseInterfaces(QStringView idUsbInterfaces)
{
    QList<UsbInterfaceRecord> out;
    for (const QStringView piece : idUsbInterfaces.split(u':', Qt::SkipEmptyParts)) {
        if (piece.size() != 6)
            continue;
        const auto c = parseHex(piece.sliced(0, 2), 0xFF);
        const auto s = parseHex(piece.sliced(2, 2), 0xFF);
        const auto p = parseHex(piece.sliced(4, 2), 0xFF);
        if (c && s && p)
            out.append({quint8(*c), quint8(*s), quint8(*p), std::nullopt});
    }
    return out;
}

std::optional<QString> UsbDeviceRecord::transport() const
{
    bool stillImage = false;
    bool mtp = mtpDevice;
    bool massStorage = false;
    for (const UsbInterfaceRecord& i : interfaces) {
        const bool ptpTriple = i.interfaceClass == kStillImageClass && i.subclass == 1 && i.protocol == 1;
        const bool namedMTP = i.name && i.name->trimmed() == u"MTP";
        if (namedMTP && (i.interfaceClass == kVendorClass || ptpTriple))
            mtp = true;
        if (ptpTriple)
            stillImage = true;
        if (i.interfaceClass == kMassStorageClass)
            massStorage = true;
    }
    if (mtp)
        return QStringLiteral("mtp");
    if (stillImage)
        return QStringLiteral("ptp");
    if (massStorage)
        return QString::fromLatin1(DeviceWatcher::massStorageTransport);
    return std::nullopt;
}

BrowsedDevice UsbDeviceRecord::browsed() const
{
    BrowsedDevice d;
    d.id = syspath;
    d.transportType = transport();
    d.isCameraDevice = d.transportType.has_value();
    d.usbVendorID = vendorID;
    d.serialNumber = usbRecordText(serial);
    d.uuidString = QStringLiteral("%1:%2@%3").arg(usbRecordHex4(vendorID), usbRecordHex4(productID), busPortPath);
    d.name = usbRecordText(product);
    d.deviceNode = deviceNode;
    return d;
}

}  // namespace qv::phones
