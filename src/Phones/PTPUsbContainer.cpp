#include "Phones/PTPUsbContainer.h"

namespace qv::phones {

namespace {

void usbLe16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void usbLe32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

quint32 usbRead32(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
           | quint32(quint8(bytes[at + 3])) << 24;
}

quint16 usbRead16(QByteArrayView bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

std::optional<PTPUsbContainer::Message> usbParseMessage(QByteArrayView bytes, PTPUsbContainer::Type type,
                                                        qsizetype maxParams)
{
    const auto header = PTPUsbContainer::parseHeader(bytes);
    if (!header || header->type != type || qint64(header->length) != qint64(bytes.size()))
        return std::nullopt;
    const qsizetype extra = bytes.size() - PTPUsbContainer::headerSize;
    if (extra % 4 != 0 || extra / 4 > maxParams)
        return std::nullopt;
    PTPUsbContainer::Message out{header->code, header->transactionID, {}};
    for (qsizetype at = PTPUsbContainer::headerSize; at < bytes.size(); at += 4)
        out.params.append(usbRead32(bytes, at));
    return out;
}

}  // namespace

QByteArray PTPUsbContainer::header(const Header& header)
{
    QByteArray out;
    out.reserve(headerSize);
    usbLe32(out, header.length);
    usbLe16(out, quint16(header.type));
    usbLe16(out, header.code);
    usbLe32(out, header.transactionID);
    return out;
}

std::optional<PTPUsbContainer::Header> PTPUsbContainer::parseHeader(QByteArrayView bytes)
{
    if (bytes.size() < headerSize)
        return std::nullopt;
    const quint16 type = usbRead16(bytes, 4);
    if (type < quint16(Type::command) || type > quint16(Type::event))
        return std::nullopt;
    return Header{usbRead32(bytes, 0), Type(type), usbRead16(bytes, 6), usbRead32(bytes, 8)};
}

std::optional<QByteArray> PTPUsbContainer::numbered(QByteArrayView command, quint32 transactionID)
{
    const auto h = parseHeader(command);
    if (!h || h->type != Type::command || qint64(h->length) != qint64(command.size()))
        return std::nullopt;
    const qsizetype extra = command.size() - headerSize;
    if (extra % 4 != 0 || extra / 4 > maxParams)
        return std::nullopt;
    QByteArray out = header(Header{h->length, Type::command, h->code, transactionID});
    out.append(command.sliced(headerSize));
    return out;
}

QByteArray PTPUsbContainer::dataHeader(quint16 code, quint32 transactionID, quint64 payloadSize)
{
    const quint64 total = payloadSize + quint64(headerSize);
    const quint32 length = payloadSize >= quint64(unknownLength) - quint64(headerSize) ? unknownLength : quint32(total);
    return header(Header{length, Type::data, code, transactionID});
}

std::optional<PTPUsbContainer::Message> PTPUsbContainer::parseResponse(QByteArrayView bytes)
{
    return usbParseMessage(bytes, Type::response, maxParams);
}

std::optional<PTPUsbContainer::Message> PTPUsbContainer::parseEvent(QByteArrayView bytes)
{
    return usbParseMessage(bytes, Type::event, maxEventParams);
}

QByteArray PTPUsbContainer::message(Type type, quint16 code, quint32 transactionID, const QList<quint32>& params)
{
    QByteArray out = header(Header{quint32(headerSize + 4 * params.size()), type, code, transactionID});
    for (const quint32 p : params)
        usbLe32(out, p);
    return out;
}

}  // namespace qv::phones
