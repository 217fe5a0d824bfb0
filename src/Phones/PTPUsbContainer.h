#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace qv::phones {

/// The containers of the USB still-image class that carry PTP: a 12-byte header (length, type, code, transaction
/// identifier, little-endian) and the parameters or the payload. Pure functions, any thread.
struct PTPUsbContainer {
    enum class Type : quint16 { command = 1, data = 2, response = 3, event = 4 };

    static constexpr qsizetype headerSize = 12;
    /// PTP carries at most five parameters in a command or response, three in an event.
    static constexpr qsizetype maxParams = 5;
    static constexpr qsizetype maxEventParams = 3;
    /// The length of a data container too long for its 32-bit field: read until a short packet.
    static constexpr quint32 unknownLength = 0xFFFFFFFF;
    /// The session the suite opens; OpenSession itself carries transaction 0.
    static constexpr quint32 sessionID = 1;

    struct Response {
        static constexpr quint16 sessionNotOpen = 0x2003;
        static constexpr quint16 storeNotAvailable = 0x2013;
        static constexpr quint16 deviceBusy = 0x2019;
        static constexpr quint16 sessionAlreadyOpen = 0x201E;
    };
    struct Event {
        static constexpr quint16 objectAdded = 0x4002;
        static constexpr quint16 objectRemoved = 0x4003;
        static constexpr quint16 storeAdded = 0x4004;
        static constexpr quint16 storeRemoved = 0x4005;
        static constexpr quint16 objectInfoChanged = 0x4007;
        static constexpr quint16 deviceInfoChanged = 0x4008;
    };

    struct Header {
        quint32 length = 0;
        Type type = Type::command;
        quint16 code = 0;
        quint32 transactionID = 0;
        bool operator==(const Header&) const = default;
    };

    /// A decoded response or event container.
    struct Message {
        quint16 code = 0;
        quint32 transactionID = 0;
        QList<quint32> params;
        bool operator==(const Message&) const = default;
    };

    static QByteArray header(const Header& header);
    /// None for fewer than 12 bytes or a type outside 1 to 4.
    static std::optional<Header> parseHeader(QByteArrayView bytes);
    /// A whole command container of the codec (transaction 0) renumbered; none when the bytes are no command: a
    /// length that differs from the bytes, another type, or more than five parameters.
    static std::optional<QByteArray> numbered(QByteArrayView command, quint32 transactionID);
    /// The header of a data phase of `payloadSize` bytes; a size past the 32-bit field gives `unknownLength`.
    static QByteArray dataHeader(quint16 code, quint32 transactionID, quint64 payloadSize);
    /// A response container exactly as long as it says, of at most five parameters; none otherwise.
    static std::optional<Message> parseResponse(QByteArrayView bytes);
    /// An event container exactly as long as it says, of at most three parameters; none otherwise.
    static std::optional<Message> parseEvent(QByteArrayView bytes);
    /// A container of `type` with parameters (responses and events of the device side in tests).
    static QByteArray message(Type type, quint16 code, quint32 transactionID, const QList<quint32>& params = {});
};

}  // namespace qv::phones
