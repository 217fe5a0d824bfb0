#include "FakeUsbLink.h"

#include <cstring>

#include "Phones/PTPUsbContainer.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones::test {

namespace {

using LinkOp = phonescore::PTPCodec::Operation;
using LinkContainer = PTPUsbContainer;

constexpr quint16 kLinkOK = 0x2001;
constexpr quint16 kLinkNoThumbnail = 0x2010;

bool linkHasDataOut(quint16 operation)
{
    return operation == LinkOp::sendObjectInfo || operation == LinkOp::sendObject
           || operation == LinkOp::setObjectPropValue || operation == LinkOp::sendPartialObject;
}

quint32 linkRead32(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
           | quint32(quint8(bytes[at + 3])) << 24;
}

}  // namespace

FakeUsbLink::FakeUsbLink(std::shared_ptr<FakeCameraDriver> driver, int packetSize)
    : m_driver(std::move(driver)), m_packet(packetSize)
{
}

// ---- scripting

void FakeUsbLink::sendEvent(quint16 code, const QList<quint32>& params)
{
    sendRawEvent(LinkContainer::message(LinkContainer::Type::event, code, 0, params));
}

void FakeUsbLink::sendRawEvent(const QByteArray& bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_events.push_back(bytes);
    }
    m_eventsChanged.notify_all();
}

void FakeUsbLink::restrict(std::optional<quint16> code)
{
    const std::lock_guard lock(m_mutex);
    m_restricted = code.value_or(kLinkOK);
    m_restrictedEmpty = !code;
}

void FakeUsbLink::lift()
{
    const std::lock_guard lock(m_mutex);
    m_restricted.reset();
    m_restrictedEmpty = false;
}

void FakeUsbLink::answerNextOpen(quint16 code)
{
    const std::lock_guard lock(m_mutex);
    m_nextOpen = code;
}

void FakeUsbLink::setThumbnail(quint32 handle, const QByteArray& bytes)
{
    const std::lock_guard lock(m_mutex);
    m_thumbnails.insert(handle, bytes);
}

void FakeUsbLink::setClaimStatus(UsbStatus status)
{
    const std::lock_guard lock(m_mutex);
    m_claimStatus = status;
}

void FakeUsbLink::splitDataIn(qsizetype bytes)
{
    const std::lock_guard lock(m_mutex);
    m_split = bytes;
}

void FakeUsbLink::announceUnknownLength(bool unknown)
{
    const std::lock_guard lock(m_mutex);
    m_unknownLength = unknown;
}

void FakeUsbLink::lieAboutNextDataLength(qint64 delta)
{
    const std::lock_guard lock(m_mutex);
    m_lie = delta;
}

void FakeUsbLink::misnumberNextResponse()
{
    const std::lock_guard lock(m_mutex);
    m_misnumber = true;
}

void FakeUsbLink::dropNextResponse()
{
    const std::lock_guard lock(m_mutex);
    m_dropResponse = true;
}

void FakeUsbLink::stallNextRead()
{
    const std::lock_guard lock(m_mutex);
    m_stallNext = true;
}

void FakeUsbLink::unplugAfter(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    m_unplugAfter = bytes;
}

void FakeUsbLink::unplug()
{
    {
        const std::lock_guard lock(m_mutex);
        m_gone = true;
    }
    m_eventsChanged.notify_all();
}

void FakeUsbLink::setMutator(std::function<QByteArray(QByteArray)> mutate)
{
    const std::lock_guard lock(m_mutex);
    m_mutate = std::move(mutate);
}

// ---- records

QList<FakeUsbLink::Command> FakeUsbLink::commands() const
{
    const std::lock_guard lock(m_mutex);
    return m_commands;
}

QList<qsizetype> FakeUsbLink::bulkOutLengths() const
{
    const std::lock_guard lock(m_mutex);
    return m_outLengths;
}

qsizetype FakeUsbLink::largestReadCapacity() const
{
    const std::lock_guard lock(m_mutex);
    return m_largestRead;
}

qint64 FakeUsbLink::bytesIn() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytesIn;
}

int FakeUsbLink::cancels() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancels;
}

int FakeUsbLink::statusRequests() const
{
    const std::lock_guard lock(m_mutex);
    return m_statusRequests;
}

int FakeUsbLink::clearedHalts() const
{
    const std::lock_guard lock(m_mutex);
    return m_clearedHalts;
}

bool FakeUsbLink::sessionOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_session;
}

int FakeUsbLink::claims() const
{
    const std::lock_guard lock(m_mutex);
    return m_claims;
}

// ---- the link

UsbStatus FakeUsbLink::claim()
{
    const std::lock_guard lock(m_mutex);
    ++m_claims;
    return m_gone ? UsbStatus::gone : m_claimStatus;
}

UsbCount FakeUsbLink::bulkOut(QByteArrayView data, std::chrono::milliseconds)
{
    const std::lock_guard lock(m_mutex);
    m_outLengths.append(data.size());
    if (m_gone)
        return UsbCount{UsbStatus::gone, 0};
    if (data.isEmpty())
        return UsbCount{UsbStatus::ok, 0};
    if (m_pendingCommand.isEmpty()) {
        const QByteArray container = data.toByteArray();
        const auto header = LinkContainer::parseHeader(container);
        if (header && header->type == LinkContainer::Type::command && linkHasDataOut(header->code)) {
            m_pendingCommand = container;
            m_pendingData.clear();
            m_pendingDataLength.reset();
        } else {
            received(container, std::nullopt);
        }
        return UsbCount{UsbStatus::ok, data.size()};
    }
    m_pendingData.append(data);
    if (!m_pendingDataLength && m_pendingData.size() >= LinkContainer::headerSize)
        m_pendingDataLength = qint64(linkRead32(m_pendingData, 0));
    const bool unknown = m_pendingDataLength == qint64(LinkContainer::unknownLength);
    const bool complete =
        m_pendingDataLength && (unknown ? data.size() % m_packet != 0 : m_pendingData.size() >= *m_pendingDataLength);
    if (complete) {
        const QByteArray command = std::exchange(m_pendingCommand, QByteArray());
        const qint64 end = unknown ? m_pendingData.size() : std::max<qint64>(*m_pendingDataLength, 12);
        received(command, m_pendingData.sliced(LinkContainer::headerSize, end - LinkContainer::headerSize));
        m_pendingData.clear();
        m_pendingDataLength.reset();
    }
    return UsbCount{UsbStatus::ok, data.size()};
}

UsbCount FakeUsbLink::bulkIn(char* into, qsizetype capacity, std::chrono::milliseconds)
{
    const std::lock_guard lock(m_mutex);
    m_largestRead = std::max(m_largestRead, capacity);
    if (m_gone)
        return UsbCount{UsbStatus::gone, 0};
    if (m_stallNext) {
        m_stallNext = false;
        m_halted = true;
        m_in.clear();
    }
    if (m_halted)
        return UsbCount{UsbStatus::stalled, 0};
    if (capacity <= 0 || capacity % m_packet != 0)
        return UsbCount{UsbStatus::failed, 0};
    if (m_in.empty())
        return UsbCount{UsbStatus::timedOut, 0};
    Transfer& head = m_in.front();
    if (head.zeroPending) {
        m_in.pop_front();
        return UsbCount{UsbStatus::ok, 0};
    }
    if (m_unplugAfter && *m_unplugAfter <= 0) {
        m_gone = true;
        m_eventsChanged.notify_all();
        return UsbCount{UsbStatus::gone, 0};
    }
    const qsizetype count = qsizetype(std::min<qint64>(capacity, head.size - head.sent));
    head.fill(head.sent, into, count);
    head.sent += count;
    m_bytesIn += count;
    if (m_unplugAfter)
        *m_unplugAfter -= count;
    if (head.sent == head.size) {
        // A read that ends on a packet boundary leaves the zero-length packet for the next read.
        if (count == capacity && head.size % m_packet == 0)
            head.zeroPending = true;
        else
            m_in.pop_front();
    }
    return UsbCount{UsbStatus::ok, count};
}

UsbCount FakeUsbLink::interruptIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_eventsChanged.wait_for(lock, timeout, [this] { return m_gone || !m_events.empty(); });
    if (m_gone)
        return UsbCount{UsbStatus::gone, 0};
    if (m_events.empty())
        return UsbCount{UsbStatus::timedOut, 0};
    const QByteArray event = m_events.front();
    m_events.pop_front();
    if (event.size() > capacity)
        return UsbCount{UsbStatus::failed, 0};
    std::memcpy(into, event.constData(), size_t(event.size()));
    return UsbCount{UsbStatus::ok, event.size()};
}

UsbStatus FakeUsbLink::cancelRequest(quint32)
{
    const std::lock_guard lock(m_mutex);
    ++m_cancels;
    if (m_gone)
        return UsbStatus::gone;
    // The device abandons the transaction: what it had ready and what it was receiving.
    m_in.clear();
    m_pendingCommand.clear();
    m_pendingData.clear();
    m_pendingDataLength.reset();
    return UsbStatus::ok;
}

UsbStatus FakeUsbLink::deviceStatus(QByteArray& status)
{
    const std::lock_guard lock(m_mutex);
    ++m_statusRequests;
    if (m_gone)
        return UsbStatus::gone;
    status = QByteArray("\x04\x00\x01\x20", 4);
    return UsbStatus::ok;
}

UsbStatus FakeUsbLink::clearHalt(Endpoint endpoint)
{
    const std::lock_guard lock(m_mutex);
    ++m_clearedHalts;
    if (m_gone)
        return UsbStatus::gone;
    if (endpoint == Endpoint::bulkIn)
        m_halted = false;
    return UsbStatus::ok;
}

// ---- the device side

void FakeUsbLink::received(const QByteArray& container, std::optional<QByteArray> data)
{
    const auto header = LinkContainer::parseHeader(container);
    if (!header || header->type != LinkContainer::Type::command)
        return;
    Command command{header->code, header->transactionID, {}};
    for (qsizetype at = LinkContainer::headerSize; at + 4 <= container.size(); at += 4)
        command.params.append(linkRead32(container, at));
    m_commands.append(command);
    const quint32 first = command.params.value(0, 0);

    switch (command.operation) {
    case LinkOp::openSession: {
        quint16 code = m_session ? LinkContainer::Response::sessionAlreadyOpen : kLinkOK;
        if (m_nextOpen)
            code = *std::exchange(m_nextOpen, std::nullopt);
        if (code == kLinkOK)
            m_session = true;
        answer(command, {}, code, {});
        return;
    }
    case LinkOp::closeSession:
        m_session = false;
        answer(command, {}, kLinkOK, {});
        return;
    case LinkOp::getThumb: {
        const auto it = m_thumbnails.constFind(first);
        if (it == m_thumbnails.cend())
            answer(command, {}, kLinkNoThumbnail, {});
        else
            answer(command, *it, kLinkOK, {});
        return;
    }
    case LinkOp::getStorageIDs:
        if (m_restricted) {
            if (m_restrictedEmpty)
                answer(command, QByteArray(4, '\0'), kLinkOK, {});
            else
                answer(command, {}, *m_restricted, {});
            return;
        }
        break;
    case LinkOp::getObject: {
        const auto object = m_driver->object(first);
        if (object && object->patterned && !m_mutate) {
            queueData(
                object->size(),
                [](qint64 offset, char* into, qsizetype count) {
                    FakeCameraDriver::fillPattern(quint64(offset), into, count);
                },
                command.operation, command.transactionID);
            answer(command, {}, kLinkOK, {});
            return;
        }
        break;
    }
    default:
        break;
    }
    const auto reply = m_driver->sendPTP(container, data, {});
    if (!reply || reply->response.isEmpty())
        return;
    const auto response = phonescore::PTPCodec::response(reply->response);
    answer(command, reply->data, response ? response->code : quint16(0x2002),
           response ? response->params : QList<quint32>());
}

void FakeUsbLink::answer(const Command& command, const QByteArray& data, quint16 code, const QList<quint32>& params)
{
    if (!data.isEmpty())
        queueData(
            data.size(),
            [data](qint64 offset, char* into, qsizetype count) {
                std::memcpy(into, data.constData() + offset, size_t(count));
            },
            command.operation, command.transactionID);
    if (std::exchange(m_dropResponse, false))
        return;
    const quint32 tid = std::exchange(m_misnumber, false) ? command.transactionID + 1000 : command.transactionID;
    queueBytes(LinkContainer::message(LinkContainer::Type::response, code, tid, params));
}

void FakeUsbLink::queueBytes(QByteArray bytes)
{
    if (m_mutate)
        bytes = m_mutate(std::move(bytes));
    if (bytes.isEmpty())
        return;
    const qint64 size = bytes.size();
    m_in.push_back(Transfer{size, [bytes](qint64 offset, char* into, qsizetype count) {
                                std::memcpy(into, bytes.constData() + offset, size_t(count));
                            }});
}

void FakeUsbLink::queueData(qint64 payloadSize, std::function<void(qint64, char*, qsizetype)> payload, quint16 code,
                            quint32 tid)
{
    const qint64 lie = std::exchange(m_lie, 0);
    const quint32 length =
        m_unknownLength ? LinkContainer::unknownLength : quint32(qint64(LinkContainer::headerSize) + payloadSize + lie);
    const QByteArray header = LinkContainer::header({length, LinkContainer::Type::data, code, tid});
    const qint64 total = LinkContainer::headerSize + payloadSize;
    const auto fill = [header, payload](qint64 offset, char* into, qsizetype count) {
        qsizetype done = 0;
        if (offset < LinkContainer::headerSize) {
            done = qsizetype(std::min<qint64>(count, LinkContainer::headerSize - offset));
            std::memcpy(into, header.constData() + offset, size_t(done));
        }
        if (done < count)
            payload(offset + done - LinkContainer::headerSize, into + done, count - done);
    };
    if (m_mutate) {
        QByteArray whole(qsizetype(total), Qt::Uninitialized);
        fill(0, whole.data(), whole.size());
        queueBytes(std::move(whole));
        return;
    }
    const qint64 piece = m_split > 0 ? m_split : total;
    for (qint64 at = 0; at < total; at += piece) {
        const qint64 size = std::min(piece, total - at);
        m_in.push_back(
            Transfer{size, [fill, at](qint64 offset, char* into, qsizetype count) { fill(at + offset, into, count); }});
    }
}

}  // namespace qv::phones::test
