#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

namespace qv::buswire {

/// The part of the session bus's wire format that the suite's own signal reader needs: the fixed start of every
/// message, which announces its length before any of its body arrives, the header fields, a body of strings, and the
/// few method calls it sends.
enum class MessageType : quint8 { invalid = 0, methodCall = 1, methodReturn = 2, error = 3, signal = 4 };

inline constexpr qint64 fixedHeaderSize = 16;

/// What the first 16 bytes of a message say.
struct FixedHeader {
    bool littleEndian = true;
    MessageType type = MessageType::invalid;
    quint32 serial = 0;
    /// The header (fixed part and fields) padded to 8 bytes, where the body begins.
    qint64 headerLength = 0;
    qint64 bodyLength = 0;
    qint64 totalLength() const { return headerLength + bodyLength; }
};

/// Nothing when the bytes are no message start (endianness or version wrong): the stream is then lost.
std::optional<FixedHeader> readFixedHeader(QByteArrayView first16);

struct Message {
    MessageType type = MessageType::invalid;
    QByteArray path;
    QByteArray interface;
    QByteArray member;
    QByteArray sender;
    QByteArray signature;
    std::optional<quint32> replySerial;
    /// The body's strings, when its signature is strings only ("s", "ss", ...); otherwise empty.
    QList<QByteArray> strings;
};

/// A whole message (header and body) read; nothing when it breaks the format.
std::optional<Message> parse(QByteArrayView whole);

/// A method call to the bus (or to `destination`), with an optional string argument.
QByteArray methodCall(quint32 serial, QByteArrayView destination, QByteArrayView path, QByteArrayView interface,
                      QByteArrayView member, const std::optional<QByteArray>& stringArgument = std::nullopt);
/// A signal with a body of strings: for tests that send what the suite's processes must refuse.
QByteArray signal(quint32 serial, QByteArrayView path, QByteArrayView interface, QByteArrayView member,
                  const QList<QByteArray>& strings);

/// A match rule's value quoted as the bus reads it: inside single quotes, a quote itself written '\''.
QByteArray quotedRuleValue(QByteArrayView value);

}  // namespace qv::buswire
