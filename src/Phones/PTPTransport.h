#pragma once

#include <memory>
#include <stop_token>

#include <QByteArray>
#include <QList>

#include "Phones/CameraDriver.h"
#include "PhonesCore/PTPCodec.h"
#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

/// The MTP operations the phones feature needs, each one checked exchange through a sender: commands built by the
/// codec (transaction 0: the USB layer numbers them), responses other than OK turned into `PhoneError` values with
/// one error line in "app.quorvelle.phones", datasets decoded. No state besides the sender, no retries, no
/// ordering of its own: its owner sends one operation at a time per device. What a device did before an operation
/// failed (an announced object, an open edit) is the caller's to clean up.
class PTPTransport final {
public:
    using PhoneError = phonescore::PhoneError;
    using Codec = phonescore::PTPCodec;
    template <class T>
    using Result = Expected<T, PhoneError>;

    struct Child {
        quint32 handle = 0;
        Codec::ObjectInfo info;
        bool operator==(const Child&) const = default;
    };

    explicit PTPTransport(std::shared_ptr<PTPCommandSending> sender) : m_sender(std::move(sender)) {}

    Result<Codec::DeviceInfo> deviceInfo(std::stop_token stop) const;
    Result<QList<quint32>> storageIDs(std::stop_token stop) const;
    Result<Codec::StorageInfo> storageInfo(quint32 storage, std::stop_token stop) const;
    /// Every object format; `parent` is `Codec::rootParent` for a storage's root.
    Result<QList<quint32>> objectHandles(quint32 storage, quint32 parent, std::stop_token stop) const;
    Result<Codec::ObjectInfo> objectInfo(quint32 handle, std::stop_token stop) const;
    /// The data phase as the device sent it, however long.
    Result<QByteArray> object(quint32 handle, std::stop_token stop) const;
    Result<void> deleteObject(quint32 handle, std::stop_token stop) const;
    /// The handle the device gave the new object (the response's third parameter). `invalidName` before anything
    /// is sent when a name or date does not fit the dataset.
    Result<quint32> sendObjectInfo(const Codec::ObjectInfo& info, quint32 storage, quint32 parent,
                                   std::stop_token stop) const;
    Result<void> sendObject(const QByteArray& contents, std::stop_token stop) const;
    Result<void> moveObject(quint32 handle, quint32 storage, quint32 parent, std::stop_token stop) const;
    /// The data phase as the device sent it, also when shorter than asked for.
    Result<QByteArray> partialObject(quint32 handle, quint32 offset, quint32 length, std::stop_token stop) const;
    Result<QByteArray> partialObject64(quint32 handle, quint64 offset, quint32 length, std::stop_token stop) const;
    /// `fileTooLarge`, nothing sent, for contents whose length does not fit 32 bits.
    Result<void> sendPartial(quint32 handle, quint64 offset, const QByteArray& contents, std::stop_token stop) const;
    Result<void> beginEdit(quint32 handle, std::stop_token stop) const;
    Result<void> endEdit(quint32 handle, std::stop_token stop) const;
    /// The object-size property; `unknown` when it does not fit a signed 64-bit count.
    Result<qint64> objectSize(quint32 handle, std::stop_token stop) const;
    /// `invalidName` before anything is sent when the name does not fit a PTP string.
    Result<void> setFileName(quint32 handle, const QString& name, std::stop_token stop) const;
    /// The handles, then each one's ObjectInfo in the device's order, one request after another; any failure
    /// ends the whole call, never a partial list.
    Result<QList<Child>> children(quint32 storage, quint32 parent, std::stop_token stop) const;

private:
    struct Exchange {
        QByteArray data;
        Codec::ResponseContainer response;
    };
    Result<Exchange> run(quint16 operation, const QList<quint32>& params, const std::optional<QByteArray>& out,
                         std::stop_token stop) const;

    std::shared_ptr<PTPCommandSending> m_sender;
};

}  // namespace qv::phones
