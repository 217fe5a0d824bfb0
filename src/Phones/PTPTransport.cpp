#include "Phones/PTPTransport.h"

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

using TransportError = phonescore::PhoneError;

template <class T>
Expected<T, TransportError> transportDecoded(phonescore::PTPCodec::Result<T> decoded)
{
    if (!decoded)
        return Unexpected(TransportError::unknown);
    return std::move(*decoded);
}

QList<quint32> transportParams(const std::array<quint32, 4>& params)
{
    return QList<quint32>(params.begin(), params.end());
}

}  // namespace

PTPTransport::Result<PTPTransport::Exchange> PTPTransport::run(quint16 operation, const QList<quint32>& params,
                                                               const std::optional<QByteArray>& out,
                                                               std::stop_token stop) const
{
    const QByteArray command = Codec::command(operation, params);
    auto reply = m_sender->sendPTP(command, out, std::move(stop));
    if (!reply)
        return Unexpected(reply.error());
    const auto response = Codec::response(reply->response);
    if (!response) {
        qCCritical(lcPhones).noquote() << QStringLiteral("PTP 0x%1: resposta ilegível (%2 bytes)")
                                              .arg(QString::number(operation, 16))
                                              .arg(reply->response.size());
        return Unexpected(PhoneError::unknown);
    }
    if (!response->isOK()) {
        qCCritical(lcPhones).noquote() << QStringLiteral("PTP 0x%1: resposta 0x%2")
                                              .arg(QString::number(operation, 16), QString::number(response->code, 16));
        return Unexpected(phonescore::phoneErrorFromPTPResponse(response->code));
    }
    return Exchange{std::move(reply->data), *response};
}

PTPTransport::Result<PTPTransport::Codec::DeviceInfo> PTPTransport::deviceInfo(std::stop_token stop) const
{
    const auto done = run(Codec::Operation::getDeviceInfo, {}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return transportDecoded(Codec::decodeDeviceInfo(done->data));
}

PTPTransport::Result<QList<quint32>> PTPTransport::storageIDs(std::stop_token stop) const
{
    const auto done = run(Codec::Operation::getStorageIDs, {}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return transportDecoded(Codec::decodeUInt32Array(done->data));
}

PTPTransport::Result<PTPTransport::Codec::StorageInfo> PTPTransport::storageInfo(quint32 storage,
                                                                                 std::stop_token stop) const
{
    const auto done = run(Codec::Operation::getStorageInfo, {storage}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return transportDecoded(Codec::decodeStorageInfo(done->data));
}

PTPTransport::Result<QList<quint32>> PTPTransport::objectHandles(quint32 storage, quint32 parent,
                                                                 std::stop_token stop) const
{
    const auto done = run(Codec::Operation::getObjectHandles, {storage, 0, parent}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return transportDecoded(Codec::decodeUInt32Array(done->data));
}

PTPTransport::Result<PTPTransport::Codec::ObjectInfo> PTPTransport::objectInfo(quint32 handle,
                                                                               std::stop_token stop) const
{
    const auto done = run(Codec::Operation::getObjectInfo, {handle}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return transportDecoded(Codec::decodeObjectInfo(done->data));
}

PTPTransport::Result<QByteArray> PTPTransport::object(quint32 handle, std::stop_token stop) const
{
    auto done = run(Codec::Operation::getObject, {handle}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return std::move(done->data);
}

PTPTransport::Result<void> PTPTransport::deleteObject(quint32 handle, std::stop_token stop) const
{
    const auto done = run(Codec::Operation::deleteObject, {handle, 0}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return {};
}

PTPTransport::Result<quint32> PTPTransport::sendObjectInfo(const Codec::ObjectInfo& info, quint32 storage,
                                                           quint32 parent, std::stop_token stop) const
{
    const auto dataset = Codec::encodeObjectInfo(info);
    if (!dataset)
        return Unexpected(PhoneError::invalidName);
    const auto done = run(Codec::Operation::sendObjectInfo, {storage, parent}, *dataset, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    if (done->response.params.size() < 3)
        return Unexpected(PhoneError::unknown);
    return done->response.params[2];
}

PTPTransport::Result<void> PTPTransport::sendObject(const QByteArray& contents, std::stop_token stop) const
{
    const auto done = run(Codec::Operation::sendObject, {}, contents, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return {};
}

PTPTransport::Result<void> PTPTransport::moveObject(quint32 handle, quint32 storage, quint32 parent,
                                                    std::stop_token stop) const
{
    const auto done = run(Codec::Operation::moveObject, {handle, storage, parent}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return {};
}

PTPTransport::Result<QByteArray> PTPTransport::partialObject(quint32 handle, quint32 offset, quint32 length,
                                                             std::stop_token stop) const
{
    auto done = run(Codec::Operation::getPartialObject, {handle, offset, length}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return std::move(done->data);
}

PTPTransport::Result<QByteArray> PTPTransport::partialObject64(quint32 handle, quint64 offset, quint32 length,
                                                               std::stop_token stop) const
{
    auto done = run(Codec::Operation::getPartialObject64, transportParams(Codec::partialParams(handle, offset, length)),
                    std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return std::move(done->data);
}

PTPTransport::Result<void> PTPTransport::sendPartial(quint32 handle, quint64 offset, const QByteArray& contents,
                                                     std::stop_token stop) const
{
    // The length travels as a 32-bit parameter: a longer block would announce fewer bytes than it sends.
    if (quint64(contents.size()) > 0xFFFFFFFFu)
        return Unexpected(PhoneError::fileTooLarge);
    const auto params = Codec::partialParams(handle, offset, quint32(contents.size()));
    const auto done = run(Codec::Operation::sendPartialObject, transportParams(params), contents, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return {};
}

PTPTransport::Result<void> PTPTransport::beginEdit(quint32 handle, std::stop_token stop) const
{
    const auto done = run(Codec::Operation::beginEditObject, {handle}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return {};
}

PTPTransport::Result<void> PTPTransport::endEdit(quint32 handle, std::stop_token stop) const
{
    const auto done = run(Codec::Operation::endEditObject, {handle}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return {};
}

PTPTransport::Result<qint64> PTPTransport::objectSize(quint32 handle, std::stop_token stop) const
{
    const auto done =
        run(Codec::Operation::getObjectPropValue, {handle, Codec::objectSizeProperty}, std::nullopt, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    const auto size = Codec::decodeUInt64(done->data);
    if (!size || *size > quint64(std::numeric_limits<qint64>::max()))
        return Unexpected(PhoneError::unknown);
    return qint64(*size);
}

PTPTransport::Result<void> PTPTransport::setFileName(quint32 handle, const QString& name, std::stop_token stop) const
{
    const auto encoded = Codec::encodeString(name);
    if (!encoded)
        return Unexpected(PhoneError::invalidName);
    const auto done =
        run(Codec::Operation::setObjectPropValue, {handle, Codec::objectFileNameProperty}, *encoded, std::move(stop));
    if (!done)
        return Unexpected(done.error());
    return {};
}

PTPTransport::Result<QList<PTPTransport::Child>> PTPTransport::children(quint32 storage, quint32 parent,
                                                                        std::stop_token stop) const
{
    const auto handles = objectHandles(storage, parent, stop);
    if (!handles)
        return Unexpected(handles.error());
    QList<Child> out;
    out.reserve(handles->size());
    for (const quint32 handle : *handles) {
        auto info = objectInfo(handle, stop);
        if (!info)
            return Unexpected(info.error());
        out.append(Child{handle, std::move(*info)});
    }
    return out;
}

}  // namespace qv::phones
