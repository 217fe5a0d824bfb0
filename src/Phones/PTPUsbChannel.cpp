#include "Phones/PTPUsbChannel.h"

#include <algorithm>

#include <QtEndian>

#include "PhonesCore/PTPCodec.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

using ChannelError = phonescore::PhoneError;
using ChannelContainer = PTPUsbContainer;

constexpr int kChannelStatusPolls = 20;
constexpr std::chrono::milliseconds kChannelStatusPause{50};
constexpr std::chrono::milliseconds kChannelDrainTimeout{100};
constexpr int kChannelDrainReads = 64;
// Zero-length packets that may stand before a container: the end of the transfer before it.
constexpr int kChannelZeroReads = 2;
constexpr quint16 kChannelStatusOK = 0x2001;

QString channelHex(quint16 code)
{
    return QString::number(code, 16).toUpper();
}

const char* channelStatusText(UsbStatus status)
{
    switch (status) {
    case UsbStatus::ok:
        return "ok";
    case UsbStatus::timedOut:
        return "tempo esgotado";
    case UsbStatus::stalled:
        return "endpoint parado";
    case UsbStatus::gone:
        return "aparelho removido";
    case UsbStatus::busy:
        return "interface ocupada";
    case UsbStatus::denied:
        return "sem permissão";
    case UsbStatus::failed:
        return "falha";
    }
    return "falha";
}

}  // namespace

PTPUsbChannel::PTPUsbChannel(std::shared_ptr<UsbLink> link, Options options, CameraPause pause)
    : m_link(std::move(link)), m_options(options), m_pause(std::move(pause)),
      m_packet(std::clamp<qsizetype>(m_link->maxPacketSize(), 8, 1 << 16)),
      m_chunk(std::max(m_packet, std::max<qsizetype>(options.chunkSize, 0) / m_packet * m_packet))
{
}

void PTPUsbChannel::setOnGone(std::function<void()> onGone)
{
    const std::lock_guard lock(m_goneMutex);
    m_onGone = std::move(onGone);
}

Expected<QByteArray, phonescore::PhoneError> PTPUsbChannel::transact(QByteArrayView command,
                                                                     std::optional<QByteArrayView> outData,
                                                                     const Sink& sink, std::stop_token stop,
                                                                     qint64 maxData)
{
    if (m_gone.load())
        return Unexpected(PhoneError::disconnected);
    Expected<QByteArray, PhoneError> result = [&] {
        const std::lock_guard lock(m_mutex);
        return run(command, outData, sink, std::move(stop), std::max<qint64>(maxData, 0));
    }();
    // Told outside the transaction lock: the receiver may ask the device for more.
    if (m_gone.load() && !m_goneTold.exchange(true)) {
        std::function<void()> onGone;
        {
            const std::lock_guard lock(m_goneMutex);
            onGone = m_onGone;
        }
        if (onGone)
            onGone();
    }
    return result;
}

qint64 PTPUsbChannel::dataBound(QByteArrayView command, const Options& options)
{
    using Op = phonescore::PTPCodec::Operation;
    const auto header = ChannelContainer::parseHeader(command);
    if (!header || header->type != ChannelContainer::Type::command || qint64(header->length) != command.size())
        return options.maxInMemoryData;
    const auto param = [&command](qsizetype index) -> qint64 {
        const qsizetype at = ChannelContainer::headerSize + 4 * index;
        if (command.size() < at + 4)
            return -1;
        return qint64(qFromLittleEndian<quint32>(command.constData() + at));
    };
    // A partial read asks for its length; a device that sends more is refused, not trusted.
    qint64 asked = -1;
    switch (header->code) {
    case Op::getPartialObject:
        asked = param(2);
        break;
    case Op::getPartialObject64:
        asked = param(3);
        break;
    case Op::getThumb:
        return options.maxThumbnail;
    case Op::getDeviceInfo:
    case Op::getStorageInfo:
    case Op::getObjectInfo:
    case Op::getObjectPropValue:
        return options.maxDataset;
    case Op::getStorageIDs:
    case Op::getObjectHandles:
        return 4 + 4 * qint64(options.maxHandles);
    default:
        return options.maxInMemoryData;
    }
    return asked < 0 ? options.maxInMemoryData : std::min<qint64>(asked, options.maxInMemoryData);
}

Expected<PTPReply, phonescore::PhoneError>
PTPUsbChannel::exchange(QByteArrayView command, const std::optional<QByteArray>& outData, std::stop_token stop)
{
    QByteArray data;
    const Sink sink = [&data](QByteArrayView piece) -> std::optional<PhoneError> {
        data.append(piece);
        return std::nullopt;
    };
    const std::optional<QByteArrayView> out = outData ? std::optional<QByteArrayView>(*outData) : std::nullopt;
    auto response = transact(command, out, sink, std::move(stop), dataBound(command, m_options));
    if (!response)
        return Unexpected(response.error());
    return PTPReply{std::move(data), std::move(*response)};
}

Expected<QByteArray, phonescore::PhoneError> PTPUsbChannel::run(QByteArrayView command,
                                                                std::optional<QByteArrayView> outData, const Sink& sink,
                                                                std::stop_token stop, qint64 maxData)
{
    if (m_gone.load())
        return Unexpected(PhoneError::disconnected);
    const auto header = ChannelContainer::parseHeader(command);
    const quint16 code = header ? header->code : 0;
    quint32 tid = 0;
    if (code == phonescore::PTPCodec::Operation::openSession) {
        m_nextID = 1;
    } else {
        tid = m_nextID;
        // 0 belongs to OpenSession and 0xFFFFFFFF to no transaction.
        m_nextID = m_nextID >= 0xFFFFFFFE ? 1 : m_nextID + 1;
    }
    const auto numbered = ChannelContainer::numbered(command, tid);
    if (!numbered) {
        qCWarning(lcPhones).noquote()
            << QStringLiteral("PTP pela USB: comando malformado (%1 bytes) não enviado").arg(command.size());
        return Unexpected(PhoneError::unknown);
    }

    UsbCount sent = m_link->bulkOut(*numbered, m_options.commandTimeout);
    if (sent.status == UsbStatus::ok && numbered->size() % m_packet == 0)
        sent = m_link->bulkOut({}, m_options.commandTimeout);
    if (sent.status != UsbStatus::ok)
        return Unexpected(failed(sent.status, code, tid, false, "comando"));

    if (outData) {
        if (const auto error = sendData(code, tid, *outData, stop))
            return Unexpected(*error);
    }

    if (m_buffer.size() < m_chunk)
        m_buffer.resize(m_chunk);
    bool firstShort = false;
    const UsbCount first = readContainerStart(m_chunk, m_options.responseTimeout, &firstShort);
    if (first.status != UsbStatus::ok)
        return Unexpected(failed(first.status, code, tid, false, "resposta"));
    auto head = ChannelContainer::parseHeader(QByteArrayView(m_buffer.constData(), first.count));
    if (!head)
        return Unexpected(fault(code, tid, QStringLiteral("contêiner ilegível de %1 bytes").arg(first.count)));

    QByteArrayView responseBytes(m_buffer.constData(), first.count);
    if (head->type == ChannelContainer::Type::data) {
        if (head->transactionID != tid)
            return Unexpected(fault(code, tid, QStringLiteral("dados da transação %1").arg(head->transactionID)));
        if (!sink)
            return Unexpected(fault(code, tid, QStringLiteral("fase de dados inesperada")));
        if (const auto error = readData(code, tid, *head, QByteArrayView(m_buffer.constData(), first.count), firstShort,
                                        sink, stop, maxData))
            return Unexpected(*error);
        // A response of five parameters is 32 bytes; full-speed packets may be as small as 8.
        const UsbCount answer =
            readContainerStart((64 + m_packet - 1) / m_packet * m_packet, m_options.responseTimeout);
        if (answer.status != UsbStatus::ok)
            return Unexpected(failed(answer.status, code, tid, false, "resposta"));
        responseBytes = QByteArrayView(m_buffer.constData(), answer.count);
    }
    const auto response = ChannelContainer::parseResponse(responseBytes);
    if (!response)
        return Unexpected(
            fault(code, tid, QStringLiteral("resposta malformada de %1 bytes").arg(responseBytes.size())));
    if (response->transactionID != tid)
        return Unexpected(fault(
            code, tid, QStringLiteral("resposta da transação %1 em vez da %2").arg(response->transactionID).arg(tid)));
    return responseBytes.toByteArray();
}

UsbCount PTPUsbChannel::readContainerStart(qsizetype capacity, std::chrono::milliseconds timeout, bool* shortEnd)
{
    if (m_buffer.size() < capacity + m_packet)
        m_buffer.resize(capacity + m_packet);
    UsbCount read;
    for (int zero = 0; zero <= kChannelZeroReads; ++zero) {
        read = m_link->bulkIn(m_buffer.data(), capacity, timeout);
        if (read.status != UsbStatus::ok || read.count > 0)
            break;
    }
    if (shortEnd)
        *shortEnd = read.count < capacity;
    const auto wanted = [&read, this]() -> qsizetype {
        if (read.count < ChannelContainer::headerSize)
            return ChannelContainer::headerSize;
        // A response cut short is completed too; it is at most 32 bytes.
        const auto header = ChannelContainer::parseHeader(QByteArrayView(m_buffer.constData(), read.count));
        if (header && header->type == ChannelContainer::Type::response
            && header->length <= quint32(ChannelContainer::headerSize + 4 * ChannelContainer::maxParams))
            return qsizetype(header->length);
        return 0;
    };
    // A device that cuts even a header or a response into pieces: the rest from the next reads, a packet at a time.
    for (int piece = 0; read.status == UsbStatus::ok && read.count > 0 && read.count < wanted() && piece < 32;
         ++piece) {
        const UsbCount more = m_link->bulkIn(m_buffer.data() + read.count, m_packet, timeout);
        if (more.status != UsbStatus::ok)
            return more;
        read.count += std::clamp<qsizetype>(more.count, 0, m_packet);
        if (shortEnd)
            *shortEnd = more.count < m_packet;
    }
    return read;
}

std::optional<phonescore::PhoneError> PTPUsbChannel::sendData(quint16 code, quint32 tid, QByteArrayView data,
                                                              std::stop_token stop)
{
    const QByteArray header = ChannelContainer::dataHeader(code, tid, quint64(data.size()));
    const qint64 total = qint64(header.size()) + data.size();
    // Every piece but the last fills whole packets: a short packet would end the container early.
    QByteArray first = header;
    const qsizetype firstPayload = std::min<qsizetype>(data.size(), m_chunk - header.size());
    first.append(data.first(firstPayload));
    UsbCount sent = m_link->bulkOut(first, m_options.dataTimeout);
    for (qsizetype at = firstPayload; sent.status == UsbStatus::ok && at < data.size();) {
        if (stop.stop_requested()) {
            qCInfo(lcPhones).noquote() << QStringLiteral("PTP 0x%1 pela USB interrompido").arg(channelHex(code));
            recover(tid);
            return PhoneError::unknown;
        }
        const qsizetype piece = std::min<qsizetype>(m_chunk, data.size() - at);
        sent = m_link->bulkOut(data.sliced(at, piece), m_options.dataTimeout);
        at += piece;
    }
    if (sent.status == UsbStatus::ok && total % m_packet == 0)
        sent = m_link->bulkOut({}, m_options.dataTimeout);
    if (sent.status != UsbStatus::ok)
        return failed(sent.status, code, tid, true, "envio de dados");
    return std::nullopt;
}

std::optional<phonescore::PhoneError> PTPUsbChannel::readData(quint16 code, quint32 tid,
                                                              const PTPUsbContainer::Header& header,
                                                              QByteArrayView first, bool firstShort, const Sink& sink,
                                                              std::stop_token stop, qint64 maxData)
{
    const bool known = header.length != ChannelContainer::unknownLength;
    if (known && header.length < quint32(ChannelContainer::headerSize))
        return fault(code, tid, QStringLiteral("contêiner de dados de %1 bytes").arg(header.length));
    const qint64 total = known ? qint64(header.length) - ChannelContainer::headerSize : -1;
    // Refused by what it announces, before any of it is taken.
    if (known && total > maxData)
        return fault(code, tid,
                     QStringLiteral("fase de dados de %1 bytes anunciada, o pedido admite %2").arg(total).arg(maxData));
    const QByteArrayView payload = first.sliced(ChannelContainer::headerSize);
    if (known && payload.size() > total)
        return fault(code, tid, QStringLiteral("contêiner de dados maior que anunciado (%1)").arg(header.length));
    qint64 received = 0;
    const auto deliver = [&](QByteArrayView piece) -> std::optional<PhoneError> {
        if (piece.isEmpty())
            return std::nullopt;
        // A phase of unknown length is refused by the piece that would pass the bound, which is never handed on.
        if (piece.size() > maxData - received)
            return fault(code, tid,
                         QStringLiteral("fase de dados passou de %1 bytes, o que o pedido admite").arg(maxData));
        if (const auto error = sink(piece)) {
            recover(tid);
            return error;
        }
        return std::nullopt;
    };
    if (const auto error = deliver(payload))
        return error;
    received = payload.size();
    bool ended = !known && firstShort;
    int zeros = 0;
    while (known ? received < total : !ended) {
        if (stop.stop_requested()) {
            qCInfo(lcPhones).noquote() << QStringLiteral("PTP 0x%1 pela USB interrompido").arg(channelHex(code));
            recover(tid);
            return PhoneError::unknown;
        }
        qsizetype capacity = m_chunk;
        if (known) {
            // Never past this container: the response follows it in the pipe.
            const qint64 remaining = total - received;
            capacity = qsizetype(std::min<qint64>(m_chunk, (remaining + m_packet - 1) / m_packet * m_packet));
        }
        const UsbCount read = m_link->bulkIn(m_buffer.data(), capacity, m_options.dataTimeout);
        if (read.status != UsbStatus::ok)
            return failed(read.status, code, tid, true, "leitura de dados");
        if (read.count < 0 || read.count > capacity)
            return fault(code, tid, QStringLiteral("leitura de %1 bytes").arg(read.count));
        if (known) {
            if (read.count == 0) {
                if (++zeros > kChannelZeroReads)
                    return fault(code, tid, QStringLiteral("contêiner de dados menor que anunciado"));
                continue;
            }
            zeros = 0;
            if (read.count > total - received)
                return fault(code, tid,
                             QStringLiteral("contêiner de dados maior que anunciado (%1)").arg(header.length));
        } else {
            ended = read.count < capacity;
        }
        if (const auto error = deliver(QByteArrayView(m_buffer.constData(), read.count)))
            return error;
        received += read.count;
    }
    return std::nullopt;
}

phonescore::PhoneError PTPUsbChannel::failed(UsbStatus status, quint16 code, quint32 tid, bool midContainer,
                                             const char* where)
{
    qCWarning(lcPhones).noquote() << QStringLiteral("PTP 0x%1 pela USB falhou na %2: %3")
                                         .arg(channelHex(code), QString::fromUtf8(where),
                                              QString::fromUtf8(channelStatusText(status)));
    switch (status) {
    case UsbStatus::gone:
        m_gone = true;
        return PhoneError::disconnected;
    case UsbStatus::busy:
        return PhoneError::busy;
    case UsbStatus::denied:
        return PhoneError::unknown;
    case UsbStatus::timedOut:
        recover(tid);
        if (m_gone.load())
            return PhoneError::disconnected;
        // A phone that stops inside a container sent less than it announced.
        return midContainer ? PhoneError::unknown : PhoneError::busy;
    case UsbStatus::ok:
    case UsbStatus::stalled:
    case UsbStatus::failed:
        recover(tid);
        return m_gone.load() ? PhoneError::disconnected : PhoneError::unknown;
    }
    return PhoneError::unknown;
}

phonescore::PhoneError PTPUsbChannel::fault(quint16 code, quint32 tid, const QString& what)
{
    qCWarning(lcPhones).noquote() << QStringLiteral("PTP 0x%1 pela USB: %2").arg(channelHex(code), what);
    recover(tid);
    return m_gone.load() ? PhoneError::disconnected : PhoneError::unknown;
}

void PTPUsbChannel::recover(quint32 tid)
{
    const auto gone = [this](UsbStatus status) {
        if (status == UsbStatus::gone)
            m_gone = true;
        return status == UsbStatus::gone;
    };
    if (gone(m_link->cancelRequest(tid)))
        return;
    for (int poll = 0; poll < kChannelStatusPolls; ++poll) {
        QByteArray status;
        const UsbStatus asked = m_link->deviceStatus(status);
        if (gone(asked))
            return;
        if (asked != UsbStatus::ok)
            break;
        const quint16 code = status.size() >= 4 ? quint16(quint8(status[2]) | quint8(status[3]) << 8) : 0;
        if (code == kChannelStatusOK)
            break;
        m_pause(kChannelStatusPause, {});
    }
    if (gone(m_link->clearHalt(UsbLink::Endpoint::bulkIn)) || gone(m_link->clearHalt(UsbLink::Endpoint::bulkOut)))
        return;
    // What the cancelled transaction left in the pipe would pass for the next one's answer.
    if (m_buffer.size() < m_chunk)
        m_buffer.resize(m_chunk);
    for (int i = 0; i < kChannelDrainReads; ++i) {
        const UsbCount read = m_link->bulkIn(m_buffer.data(), m_chunk, kChannelDrainTimeout);
        if (gone(read.status) || read.status != UsbStatus::ok)
            return;
    }
}

PTPUsbChannel::EventRead PTPUsbChannel::readEvent(std::chrono::milliseconds timeout)
{
    if (m_gone.load())
        return EventRead{UsbStatus::gone, std::nullopt};
    // Room for one more than the largest event, so that a longer one is seen to be longer.
    char bytes[ChannelContainer::headerSize + 4 * ChannelContainer::maxEventParams + 8];
    const UsbCount read = m_link->interruptIn(bytes, qsizetype(sizeof bytes), timeout);
    if (read.status == UsbStatus::gone) {
        m_gone = true;
        if (!m_goneTold.exchange(true)) {
            std::function<void()> onGone;
            {
                const std::lock_guard lock(m_goneMutex);
                onGone = m_onGone;
            }
            if (onGone)
                onGone();
        }
    }
    if (read.status != UsbStatus::ok || read.count <= 0 || read.count > qsizetype(sizeof bytes))
        return EventRead{read.status, std::nullopt};
    auto event = ChannelContainer::parseEvent(QByteArrayView(bytes, read.count));
    if (!event)
        qCDebug(lcPhones).noquote() << QStringLiteral("evento PTP malformado de %1 bytes ignorado").arg(read.count);
    return EventRead{read.status, std::move(event)};
}

}  // namespace qv::phones
