#include "QuorvelleCore/Bus/BusWire.h"

#include <QtEndian>

namespace qv::buswire {

namespace wire {

enum Field : quint8 {
    path = 1,
    interface = 2,
    member = 3,
    errorName = 4,
    replySerial = 5,
    destination = 6,
    sender = 7,
    signature = 8,
    unixFds = 9,
};

qint64 padded(qint64 offset, qint64 alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

/// Reads within one message, every step bounded by its end.
class Reader {
public:
    Reader(QByteArrayView bytes, bool little) : m_bytes(bytes), m_little(little) {}

    qint64 offset() const { return m_offset; }
    bool seek(qint64 at)
    {
        if (at > m_bytes.size())
            return false;
        m_offset = at;
        return true;
    }
    bool align(qint64 alignment)
    {
        const qint64 next = padded(m_offset, alignment);
        if (next > m_bytes.size())
            return false;
        m_offset = next;
        return true;
    }
    std::optional<quint8> byte()
    {
        if (m_offset + 1 > m_bytes.size())
            return std::nullopt;
        return quint8(m_bytes[m_offset++]);
    }
    std::optional<quint32> uint32()
    {
        if (!align(4) || m_offset + 4 > m_bytes.size())
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_bytes.data() + m_offset);
        m_offset += 4;
        return m_little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    }
    /// A string or an object path: length, bytes, a terminating zero.
    std::optional<QByteArray> string()
    {
        const auto length = uint32();
        if (!length)
            return std::nullopt;
        return bytesAndZero(*length);
    }
    /// A signature: a one-byte length, bytes, a terminating zero.
    std::optional<QByteArray> signatureValue()
    {
        const auto length = byte();
        if (!length)
            return std::nullopt;
        return bytesAndZero(*length);
    }

private:
    std::optional<QByteArray> bytesAndZero(qint64 length)
    {
        if (length > m_bytes.size() - m_offset - 1)
            return std::nullopt;
        QByteArray value(m_bytes.data() + m_offset, length);
        m_offset += length;
        if (m_bytes[m_offset] != '\0')
            return std::nullopt;
        ++m_offset;
        return value;
    }

    QByteArrayView m_bytes;
    bool m_little;
    qint64 m_offset = 0;
};

/// Builds a little-endian message.
class Writer {
public:
    void align(qint64 alignment)
    {
        m_bytes.append(QByteArray(padded(m_bytes.size(), alignment) - m_bytes.size(), '\0'));
    }
    void byte(quint8 value) { m_bytes.append(char(value)); }
    void uint32(quint32 value)
    {
        align(4);
        uchar raw[4];
        qToLittleEndian(value, raw);
        m_bytes.append(reinterpret_cast<const char*>(raw), 4);
    }
    void string(QByteArrayView value)
    {
        uint32(quint32(value.size()));
        m_bytes.append(value.data(), value.size());
        m_bytes.append('\0');
    }
    void signatureValue(QByteArrayView value)
    {
        byte(quint8(value.size()));
        m_bytes.append(value.data(), value.size());
        m_bytes.append('\0');
    }
    void field(Field code, char type, QByteArrayView value)
    {
        align(8);
        byte(code);
        signatureValue(QByteArrayView(&type, 1));
        if (type == 'g')
            signatureValue(value);
        else
            string(value);
    }
    QByteArray& bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray message(MessageType type, quint32 serial, QByteArrayView destination, QByteArrayView objectPath,
                   QByteArrayView interfaceName, QByteArrayView memberName, const QList<QByteArray>& strings)
{
    Writer body;
    for (const QByteArray& s : strings)
        body.string(s);
    Writer fields;
    fields.field(path, 'o', objectPath);
    fields.field(interface, 's', interfaceName);
    fields.field(member, 's', memberName);
    if (!destination.isEmpty())
        fields.field(Field::destination, 's', destination);
    if (!strings.isEmpty())
        fields.field(signature, 'g', QByteArray(strings.size(), 's'));

    Writer out;
    out.byte('l');
    out.byte(quint8(type));
    out.byte(0);
    out.byte(1);
    out.uint32(quint32(body.bytes().size()));
    out.uint32(serial);
    out.uint32(quint32(fields.bytes().size()));
    // The fields were laid out from offset 0, which has the same alignment as their place at 16.
    out.bytes().append(fields.bytes());
    out.align(8);
    out.bytes().append(body.bytes());
    return out.bytes();
}

}  // namespace wire

using namespace wire;

std::optional<FixedHeader> readFixedHeader(QByteArrayView first16)
{
    if (first16.size() < fixedHeaderSize)
        return std::nullopt;
    const char endian = first16[0];
    if ((endian != 'l' && endian != 'B') || first16[3] != 1)
        return std::nullopt;
    FixedHeader header;
    header.littleEndian = endian == 'l';
    const auto* p = reinterpret_cast<const uchar*>(first16.data());
    const auto u32 = [&](int at) {
        return header.littleEndian ? qFromLittleEndian<quint32>(p + at) : qFromBigEndian<quint32>(p + at);
    };
    const quint8 type = quint8(first16[1]);
    header.type = type >= 1 && type <= 4 ? MessageType(type) : MessageType::invalid;
    header.bodyLength = u32(4);
    header.serial = u32(8);
    // Both lengths are 32-bit counts, added in 64 bits: no announced size can wrap.
    header.headerLength = padded(fixedHeaderSize + qint64(u32(12)), 8);
    return header;
}

std::optional<Message> parse(QByteArrayView whole)
{
    const auto header = readFixedHeader(whole);
    if (!header || header->totalLength() != whole.size())
        return std::nullopt;
    Message m;
    m.type = header->type;
    Reader r(whole, header->littleEndian);
    if (!r.seek(fixedHeaderSize - 4))
        return std::nullopt;
    const auto fieldsLength = r.uint32();
    if (!fieldsLength)
        return std::nullopt;
    const qint64 fieldsEnd = fixedHeaderSize + *fieldsLength;
    while (r.offset() < fieldsEnd) {
        if (!r.align(8))
            return std::nullopt;
        const auto code = r.byte();
        const auto type = r.signatureValue();
        if (!code || !type || type->size() != 1)
            return std::nullopt;
        std::optional<QByteArray> text;
        std::optional<quint32> number;
        switch (type->at(0)) {
        case 's':
        case 'o':
            text = r.string();
            break;
        case 'g':
            text = r.signatureValue();
            break;
        case 'u':
            number = r.uint32();
            break;
        default:
            return std::nullopt;
        }
        if (!text && !number)
            return std::nullopt;
        switch (*code) {
        case path:
            m.path = text.value_or(QByteArray());
            break;
        case interface:
            m.interface = text.value_or(QByteArray());
            break;
        case member:
            m.member = text.value_or(QByteArray());
            break;
        case sender:
            m.sender = text.value_or(QByteArray());
            break;
        case signature:
            m.signature = text.value_or(QByteArray());
            break;
        case replySerial:
            m.replySerial = number;
            break;
        default:
            break;
        }
    }
    if (r.offset() != fieldsEnd || !r.align(8) || r.offset() != header->headerLength)
        return std::nullopt;
    if (!m.signature.isEmpty() && m.signature.count('s') == m.signature.size()) {
        for (qsizetype i = 0; i < m.signature.size(); ++i) {
            auto s = r.string();
            if (!s)
                return std::nullopt;
            m.strings.append(std::move(*s));
        }
        if (r.offset() != whole.size())
            return std::nullopt;
    }
    return m;
}

QByteArray methodCall(quint32 serial, QByteArrayView destination, QByteArrayView objectPath,
                      QByteArrayView interfaceName, QByteArrayView memberName,
                      const std::optional<QByteArray>& stringArgument)
{
    return message(MessageType::methodCall, serial, destination, objectPath, interfaceName, memberName,
                   stringArgument ? QList<QByteArray>{*stringArgument} : QList<QByteArray>{});
}

QByteArray signal(quint32 serial, QByteArrayView objectPath, QByteArrayView interfaceName, QByteArrayView memberName,
                  const QList<QByteArray>& strings)
{
    return message(MessageType::signal, serial, {}, objectPath, interfaceName, memberName, strings);
}

QByteArray quotedRuleValue(QByteArrayView value)
{
    QByteArray out("'");
    for (const char c : value) {
        if (c == '\'')
            out.append("'\\''");
        else
            out.append(c);
    }
    out.append('\'');
    return out;
}

}  // namespace qv::buswire
