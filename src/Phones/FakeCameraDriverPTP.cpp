// The in-memory driver's PTP/MTP side: command dispatch, the operations on the store and the datasets it answers.
#include <limits>

#include "Phones/FakeCameraDriver.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones {

namespace {

using FakeCodec = phonescore::PTPCodec;
using FakeOps = phonescore::PTPCodec::Operation;

namespace FakeResponse {
constexpr quint16 ok = 0x2001;
constexpr quint16 generalError = 0x2002;
constexpr quint16 notSupported = 0x2005;
constexpr quint16 invalidStorage = 0x2008;
constexpr quint16 invalidHandle = 0x2009;
constexpr quint16 storeFull = 0x200C;
constexpr quint16 invalidParent = 0x201A;
}  // namespace FakeResponse

// PTP allows five parameters; none of the operations reads more than four.
constexpr qsizetype kFakeMaxParams = 5;

// MTP's own extension set, then the Android one.
constexpr char kFakeMTPDescription[] = "microsoft.com: 1.0; android.com: 1.0;";

void fakeLe16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void fakeLe32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void fakeLe64(QByteArray& out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

quint32 fakeReadLe32(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
           | quint32(quint8(bytes[at + 3])) << 24;
}

QByteArray fakeResponse(quint16 code, const QList<quint32>& params)
{
    QByteArray out;
    out.reserve(12 + 4 * params.size());
    fakeLe32(out, quint32(12 + 4 * params.size()));
    fakeLe16(out, 3);
    fakeLe16(out, code);
    fakeLe32(out, 0);
    for (const quint32 p : params)
        fakeLe32(out, p);
    return out;
}

// A PTP string, or nothing when it does not fit one.
void fakeAppendString(QByteArray& out, const QString& text)
{
    (void)FakeCodec::appendString(out, text);
}

// "name (2).ext", or "name (2)" without an extension; the extension as a file location reports it (a leading
// dot starts no extension).
QString fakeSecondName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return name + QStringLiteral(" (2)");
    return name.first(dot) + QStringLiteral(" (2).") + name.sliced(dot + 1);
}

// The bytes of `data` from `offset` on, at most `length`; nothing past the end.
QByteArray fakeSlice(const QByteArray& data, quint64 offset, quint64 length);

// The same of an object, patterned ones included.
QByteArray fakeSlice(const FakeCameraDriver::Object& object, quint64 offset, quint64 length)
{
    if (!object.patterned)
        return fakeSlice(object.data, offset, length);
    const quint64 count = quint64(object.size());
    const quint64 start = std::min(count, offset);
    return FakeCameraDriver::pattern(start, qsizetype(std::min(length, count - start)));
}

QByteArray fakeSlice(const QByteArray& data, quint64 offset, quint64 length)
{
    const quint64 count = quint64(data.size());
    const quint64 start = std::min(count, offset);
    const quint64 end = std::min(count, start + std::min(length, count - start));
    return data.sliced(qsizetype(start), qsizetype(end - start));
}

}  // namespace

Expected<PTPReply, phonescore::PhoneError>
FakeCameraDriver::sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, std::stop_token)
{
    const std::lock_guard lock(m_mutex);
    // A container too short to hold an operation code: refused without touching anything, the records included.
    if (command.size() < 8)
        return PTPReply{QByteArray(), fakeResponse(FakeResponse::generalError, {})};
    const quint16 operation = quint16(quint8(command[6]) | quint8(command[7]) << 8);
    QList<quint32> params;
    for (qsizetype at = 12; at + 4 <= command.size() && params.size() < kFakeMaxParams; at += 4)
        params.append(fakeReadLe32(command, at));

    m_sentOperations.append(operation);
    const qint64 outSize = outData ? qint64(outData->size()) : 0;
    m_largestOutData = std::max(m_largestOutData, outSize);

    if (m_failNextCode && (!m_failNextOn || *m_failNextOn == operation)) {
        const quint16 code = *m_failNextCode;
        m_failNextCode.reset();
        m_failNextOn.reset();
        return PTPReply{QByteArray(), fakeResponse(code, {})};
    }
    if (!m_operations.contains(operation))
        return PTPReply{QByteArray(), fakeResponse(FakeResponse::notSupported, {})};

    Answer answer = handle(operation, params, outData.value_or(QByteArray()));
    if (m_loseResponseOn == operation) {
        m_loseResponseOn.reset();
        return PTPReply{std::move(answer.data), QByteArray()};
    }
    return PTPReply{std::move(answer.data), fakeResponse(answer.code, answer.params)};
}

FakeCameraDriver::Answer FakeCameraDriver::handle(quint16 operation, const QList<quint32>& params,
                                                  const QByteArray& outData)
{
    const auto p = [&params](qsizetype i) { return params.value(i, 0); };
    const auto failed = [](quint16 code) { return Answer{QByteArray(), code, {}}; };
    const auto ok = [](QByteArray data = {}) { return Answer{std::move(data), FakeResponse::ok, {}}; };
    const auto found = m_objects.find(p(0));
    const bool present = found != m_objects.end();

    switch (operation) {
    case FakeOps::getDeviceInfo:
        return ok(deviceInfoDataset());
    case FakeOps::getStorageIDs: {
        QByteArray data;
        fakeLe32(data, quint32(m_storages.size()));
        for (const StorageSeed& s : m_storages)
            fakeLe32(data, s.id);
        return ok(std::move(data));
    }
    case FakeOps::getStorageInfo: {
        const bool known =
            std::any_of(m_storages.cbegin(), m_storages.cend(), [&](const StorageSeed& s) { return s.id == p(0); });
        return known ? ok(storageInfoDataset(p(0))) : failed(FakeResponse::invalidStorage);
    }
    case FakeOps::getObjectHandles: {
        // 0xFFFFFFFF, 0 and no parameter all mean the top level here.
        const quint32 parent = p(2) == FakeCodec::rootParent ? 0 : p(2);
        QList<quint32> handles;
        for (const auto& [h, o] : m_objects)
            if (o.storage == p(0) && o.parent == parent)
                handles.append(h);
        QByteArray data;
        fakeLe32(data, quint32(handles.size()));
        for (const quint32 h : handles)
            fakeLe32(data, h);
        return ok(std::move(data));
    }
    case FakeOps::getObjectInfo: {
        if (!present)
            return failed(FakeResponse::invalidHandle);
        const Object& o = found->second;
        const FakeCodec::ObjectInfo info =
            o.isFolder
                ? FakeCodec::ObjectInfo{o.storage, FakeCodec::Format::association, 0,
                                        o.parent,  FakeCodec::genericFolder,       o.name,
                                        QString()}
                : FakeCodec::ObjectInfo::file(o.name, o.size(), o.storage, o.parent, FakeCodec::Format::undefined);
        auto dataset = FakeCodec::encodeObjectInfo(info);
        return ok(dataset ? std::move(*dataset) : QByteArray());
    }
    case FakeOps::getObject:
        return present ? ok(fakeSlice(found->second, 0, quint64(found->second.size())))
                       : failed(FakeResponse::invalidHandle);
    case FakeOps::deleteObject:
        if (!present)
            return failed(FakeResponse::invalidHandle);
        remove(p(0));
        return ok();
    case FakeOps::sendObjectInfo:
        return createObject(params, outData);
    case FakeOps::sendObject: {
        if (!m_pendingSend || quint64(outData.size()) != m_pendingSize)
            return failed(FakeResponse::generalError);
        store(outData, *m_pendingSend, 0);
        m_pendingSend.reset();
        return ok();
    }
    case FakeOps::moveObject: {
        if (!present)
            return failed(FakeResponse::invalidHandle);
        const quint32 parent = p(2) == FakeCodec::rootParent ? 0 : p(2);
        // A folder moved into itself or below itself would leave its subtree unreachable and its paths endless.
        if (parent != 0 && isBelow(parent, p(0)))
            return failed(FakeResponse::invalidParent);
        found->second.storage = p(1);
        found->second.parent = parent;
        return ok();
    }
    case FakeOps::getPartialObject:
        return present ? ok(fakeSlice(found->second, p(1), p(2))) : failed(FakeResponse::invalidHandle);
    case FakeOps::getObjectPropValue: {
        if (!present || params.size() < 2 || p(1) != FakeCodec::objectSizeProperty)
            return failed(FakeResponse::invalidHandle);
        QByteArray data;
        fakeLe64(data, quint64(found->second.size()));
        return ok(std::move(data));
    }
    case FakeOps::setObjectPropValue: {
        if (!present || params.size() < 2 || p(1) != FakeCodec::objectFileNameProperty)
            return failed(FakeResponse::invalidHandle);
        const auto name = FakeCodec::decodeString(outData);
        found->second.name = name ? *name : QString();
        return ok();
    }
    case FakeOps::getPartialObject64: {
        if (!present)
            return failed(FakeResponse::invalidHandle);
        const quint64 offset = quint64(p(1)) | quint64(p(2)) << 32;
        return ok(fakeSlice(found->second, offset, p(3)));
    }
    case FakeOps::sendPartialObject: {
        if (!m_edits.contains(p(0)) || !present)
            return failed(FakeResponse::generalError);
        const quint64 offset = quint64(p(1)) | quint64(p(2)) << 32;
        if (offset > quint64(found->second.size()) || quint64(outData.size()) != p(3))
            return failed(FakeResponse::generalError);
        store(outData, p(0), qint64(offset));
        return ok();
    }
    case FakeOps::beginEditObject:
        if (!present)
            return failed(FakeResponse::invalidHandle);
        if (m_edits.contains(p(0)))
            return failed(FakeResponse::generalError);
        m_edits.insert(p(0));
        return ok();
    case FakeOps::endEditObject:
        if (!m_edits.remove(p(0)))
            return failed(FakeResponse::generalError);
        return ok();
    default:
        return failed(FakeResponse::notSupported);
    }
}

FakeCameraDriver::Answer FakeCameraDriver::createObject(const QList<quint32>& params, const QByteArray& outData)
{
    const auto info = FakeCodec::decodeObjectInfo(outData);
    if (!info)
        return Answer{QByteArray(), FakeResponse::generalError, {}};
    quint32 parent = 0;
    if (params.size() >= 2 && params[1] != 0 && params[1] != FakeCodec::rootParent) {
        const auto it = m_objects.find(params[1]);
        if (it == m_objects.end() || !it->second.isFolder)
            return Answer{QByteArray(), FakeResponse::invalidParent, {}};
        parent = params[1];
    }
    const quint32 storage = params.value(0, 0);
    QString name = info->filename;
    const bool taken = std::any_of(m_objects.cbegin(), m_objects.cend(), [&](const auto& entry) {
        return entry.second.storage == storage && entry.second.parent == parent && entry.second.name == name;
    });
    if (taken)
        name = fakeSecondName(name);
    const bool folder = info->format == FakeCodec::Format::association;
    const quint32 handle = addObject(Object{storage, parent, name, folder, QByteArray(), std::nullopt});
    if (handle == 0)
        return Answer{QByteArray(), FakeResponse::storeFull, {}};
    m_pendingSend = folder ? std::nullopt : std::optional<quint32>(handle);
    m_pendingSize = info->compressedSize;
    return Answer{QByteArray(), FakeResponse::ok, {params.value(0, 0), params.value(1, 0), handle}};
}

QByteArray FakeCameraDriver::deviceInfoDataset() const
{
    QByteArray out;
    fakeLe16(out, 100);
    fakeLe32(out, m_isMTP ? FakeCodec::mtpVendorExtension : 0);
    fakeLe16(out, 100);
    fakeAppendString(out, m_isMTP ? QString::fromLatin1(kFakeMTPDescription) : QString());
    fakeLe16(out, 0);
    QList<quint16> codes(m_operations.cbegin(), m_operations.cend());
    std::sort(codes.begin(), codes.end());
    fakeLe32(out, quint32(codes.size()));
    for (const quint16 code : codes)
        fakeLe16(out, code);
    fakeLe32(out, 0);  // no events
    return out;
}

QByteArray FakeCameraDriver::storageInfoDataset(quint32 storage) const
{
    quint64 capacity = 0;
    quint64 free = 0;
    if (const auto it = m_space.constFind(storage); it != m_space.cend()) {
        capacity = it->capacity;
        if (it->free) {
            free = *it->free;
        } else {
            // Saturating: a store of many huge sizes-only files must not wrap round to plenty of room.
            quint64 used = 0;
            for (const auto& [h, o] : m_objects)
                if (o.storage == storage)
                    used = quint64(o.size()) > std::numeric_limits<quint64>::max() - used
                               ? std::numeric_limits<quint64>::max()
                               : used + quint64(o.size());
            free = used > capacity ? 0 : capacity - used;
        }
    }
    QString name;
    for (const StorageSeed& s : m_storages)
        if (s.id == storage) {
            name = s.name;
            break;
        }
    QByteArray out;
    fakeLe16(out, 3);  // fixed RAM
    fakeLe16(out, 2);  // generic hierarchical
    fakeLe16(out, 0);  // read-write
    fakeLe64(out, capacity);
    fakeLe64(out, free);
    fakeLe32(out, 0);
    fakeAppendString(out, name);
    fakeAppendString(out, QString());
    return out;
}

}  // namespace qv::phones
