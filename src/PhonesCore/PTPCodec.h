#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::phonescore {

/// The suite's own wire side of PTP and MTP (with the Android partial and edit extensions): the codes the phones
/// feature uses, command and response containers, the ObjectInfo, StorageInfo and DeviceInfo datasets, strings,
/// dates and the 64-bit partial-transfer parameters. Pure functions, any thread; every integer little-endian;
/// decoders read from the first byte handed in and ignore what follows what they read. Nothing here logs.
class PTPCodec final {
public:
    PTPCodec() = delete;

    struct Operation {
        static constexpr quint16 getDeviceInfo = 0x1001;
        static constexpr quint16 openSession = 0x1002;
        static constexpr quint16 closeSession = 0x1003;
        static constexpr quint16 getStorageIDs = 0x1004;
        static constexpr quint16 getStorageInfo = 0x1005;
        static constexpr quint16 getObjectHandles = 0x1007;
        static constexpr quint16 getObjectInfo = 0x1008;
        static constexpr quint16 getObject = 0x1009;
        static constexpr quint16 getThumb = 0x100A;
        static constexpr quint16 deleteObject = 0x100B;
        static constexpr quint16 sendObjectInfo = 0x100C;
        static constexpr quint16 sendObject = 0x100D;
        static constexpr quint16 moveObject = 0x1019;
        static constexpr quint16 getPartialObject = 0x101B;
        static constexpr quint16 getObjectPropValue = 0x9803;
        static constexpr quint16 setObjectPropValue = 0x9804;
        static constexpr quint16 getPartialObject64 = 0x95C1;
        static constexpr quint16 sendPartialObject = 0x95C2;
        static constexpr quint16 beginEditObject = 0x95C4;
        static constexpr quint16 endEditObject = 0x95C5;
    };
    struct Response {
        static constexpr quint16 ok = 0x2001;
    };
    struct Format {
        static constexpr quint16 undefined = 0x3000;
        static constexpr quint16 association = 0x3001;
        static constexpr quint16 text = 0x3004;
    };
    static constexpr quint16 genericFolder = 1;
    static constexpr quint16 objectFileNameProperty = 0xDC07;
    static constexpr quint16 objectSizeProperty = 0xDC04;
    static constexpr quint32 rootParent = 0xFFFFFFFF;
    static constexpr quint32 mtpVendorExtension = 6;
    /// What MTP devices name at the start of their vendor extension description: the web domain of the MTP
    /// specification's publisher.
    static constexpr char mtpDescriptionToken[] = "microsoft.com";
    /// The most UTF-16 units a PTP string holds, its terminator aside.
    static constexpr qsizetype maxStringUnits = 254;

    enum class DecodeError {
        truncated,      ///< a read needed more bytes than the data holds
        stringTooLong,  ///< a text to be written has more than 254 UTF-16 units
    };
    template <class T>
    using Result = Expected<T, DecodeError>;

    struct ResponseContainer {
        quint16 code = 0;
        QList<quint32> params;
        bool isOK() const { return code == Response::ok; }
        bool operator==(const ResponseContainer&) const = default;
    };

    struct ObjectInfo {
        quint32 storageID = 0;
        quint16 format = 0;
        quint32 compressedSize = 0;
        quint32 parent = 0;
        quint16 associationType = 0;
        QString filename;
        QString modificationDate;  ///< PTP date text as the device wrote it, or empty

        bool isFolder() const { return format == Format::association; }
        /// None for a folder, and when the size does not fit the dataset's 32 bits (0xFFFFFFFF).
        std::optional<qint64> size() const;
        std::optional<WallClock::time_point> modified() const;
        static ObjectInfo folder(const QString& name, quint32 storageID, quint32 parent);
        /// The size as the dataset carries it: 0xFFFFFFFF from that size on, 0 for a negative one.
        static ObjectInfo file(const QString& name, qint64 size, quint32 storageID, quint32 parent,
                               quint16 format = Format::undefined);
        bool operator==(const ObjectInfo&) const = default;
    };

    struct StorageInfo {
        quint64 maxCapacity = 0;
        quint64 freeSpace = 0;
        QString storageDescription;
        QString volumeLabel;

        /// None when the capacity is 0 or all ones.
        std::optional<quint64> knownCapacity() const;
        /// None when the capacity is 0 or the free space all ones.
        std::optional<quint64> knownFree() const;
        bool operator==(const StorageInfo&) const = default;
    };

    struct DeviceInfo {
        quint32 vendorExtensionID = 0;
        QString vendorExtensionDesc;
        QSet<quint16> operations;

        bool supports(quint16 operation) const { return operations.contains(operation); }
        /// The MTP vendor extension, or the MTP publisher's domain in the description in any letter case.
        bool isMTP() const;
        bool operator==(const DeviceInfo&) const = default;
    };

    /// Reads fields one after another; a failed read leaves the offset where it was.
    class Reader final {
    public:
        explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
        qint64 offset() const { return m_offset; }
        /// Moves the offset; reads past the end then fail.
        void seek(qint64 offset) { m_offset = offset; }
        Result<QByteArrayView> bytes(qint64 count);
        Result<quint16> u16();
        Result<quint32> u32();
        Result<quint64> u64();
        /// A count, then its elements; the elements' bytes are checked before any is read.
        Result<QList<quint32>> u32Array();
        Result<QList<quint16>> u16Array();
        Result<QString> string();

    private:
        QByteArrayView m_bytes;
        qint64 m_offset = 0;
    };

    /// The command container: 12 bytes and 4 per parameter, transaction identifier 0.
    static QByteArray command(quint16 operation, const QList<quint32>& params = {});
    /// None when the bytes cannot be a response (fewer than 8).
    static std::optional<ResponseContainer> response(QByteArrayView bytes);

    static Result<QByteArray> encodeObjectInfo(const ObjectInfo& info);
    static Result<ObjectInfo> decodeObjectInfo(QByteArrayView bytes);
    static Result<StorageInfo> decodeStorageInfo(QByteArrayView bytes);
    static Result<DeviceInfo> decodeDeviceInfo(QByteArrayView bytes);
    static Result<QList<quint32>> decodeUInt32Array(QByteArrayView bytes);
    static Result<quint64> decodeUInt64(QByteArrayView bytes);

    static Result<QByteArray> encodeString(const QString& text);
    /// Appends one PTP string, or nothing when it is too long.
    static Result<void> appendString(QByteArray& buffer, const QString& text);
    static Result<QString> decodeString(QByteArrayView bytes);

    /// "YYYYMMDDThhmmss", anything after the seconds ignored but a final "Z", which means UTC; otherwise the
    /// system's time zone. Out-of-range values roll over into the next unit.
    static std::optional<WallClock::time_point> decodeDate(const QString& text);

    /// The parameters of GetPartialObject64 and SendPartialObject: handle, offset's low and high halves, length.
    static std::array<quint32, 4> partialParams(quint32 handle, quint64 offset, quint32 length);
};

}  // namespace qv::phonescore
