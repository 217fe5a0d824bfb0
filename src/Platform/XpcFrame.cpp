#include "Platform/XpcFrame.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

namespace qv::platform {

namespace {

const QString kId = QStringLiteral("id");
const QString kReplyTo = QStringLiteral("re");
const QString kOp = QStringLiteral("op");
const QString kArgs = QStringLiteral("args");
const QString kFds = QStringLiteral("fds");

// Walks the item once before it is decoded, so that nesting past the cap is refused without building it, and
// anything after the one top-level item is noticed.
bool isOneItemWithinDepth(const QByteArray& bytes, int depthCap)
{
    QCborStreamReader reader(bytes);
    int depth = 0;
    while (reader.lastError() == QCborError::NoError) {
        if (depth > 0 && !reader.hasNext()) {
            if (!reader.leaveContainer())
                return false;
            if (--depth == 0)
                break;
            continue;
        }
        if (!reader.isValid())
            return false;
        if (reader.isArray() || reader.isMap()) {
            if (++depth > depthCap || !reader.enterContainer())
                return false;
            continue;
        }
        const bool wasTag = reader.isTag();
        if (!reader.next())
            return false;
        if (depth == 0 && !wasTag)
            break;
    }
    return reader.lastError() == QCborError::NoError && reader.currentOffset() == bytes.size();
}

std::optional<qint64> integerOf(const QCborValue& v)
{
    if (!v.isInteger())
        return std::nullopt;
    return v.toInteger();
}

}  // namespace

std::optional<QString> XpcLimits::problem() const
{
    if (frameCap < 1 || frameCap > maxFrameCap)
        return QStringLiteral("limite de quadro fora de 1…%1").arg(maxFrameCap);
    if (descriptorCap < 0 || descriptorCap > maxDescriptorCap)
        return QStringLiteral("limite de descritores fora de 0…%1").arg(maxDescriptorCap);
    if (depthCap < 1 || depthCap > 64)
        return QStringLiteral("limite de profundidade fora de 1…64");
    if (outputBound < frameCap)
        return QStringLiteral("limite de saída %1 abaixo do limite de quadro %2").arg(outputBound).arg(frameCap);
    if (receiveCap < 0 || receiveCap > frameCap)
        return QStringLiteral("limite de entrada fora de 0…%1").arg(frameCap);
    return std::nullopt;
}

qv::Expected<QByteArray, QString> encodeXpcFrame(const XpcEnvelope& envelope, const XpcLimits& limits)
{
    if (qint64(envelope.fds.size()) > limits.descriptorCap)
        return qv::Unexpected(
            QStringLiteral("%1 descritores, limite %2").arg(envelope.fds.size()).arg(limits.descriptorCap));
    QCborMap map;
    switch (envelope.kind) {
    case XpcEnvelope::Kind::request:
        map.insert(kId, envelope.id);
        map.insert(kOp, envelope.op);
        break;
    case XpcEnvelope::Kind::reply:
        map.insert(kReplyTo, envelope.id);
        break;
    case XpcEnvelope::Kind::message:
        map.insert(kOp, envelope.op);
        break;
    }
    map.insert(kArgs, envelope.args);
    if (!envelope.fds.empty())
        map.insert(kFds, qint64(envelope.fds.size()));
    const QByteArray cbor = map.toCborValue().toCbor();
    if (cbor.size() > limits.frameCap)
        return qv::Unexpected(QStringLiteral("quadro de %1 bytes, limite %2").arg(cbor.size()).arg(limits.frameCap));
    QByteArray frame(4 + cbor.size(), Qt::Uninitialized);
    qToLittleEndian(quint32(cbor.size()), frame.data());
    std::memcpy(frame.data() + 4, cbor.constData(), size_t(cbor.size()));
    return frame;
}

qv::Expected<XpcEnvelope, QString> decodeXpcEnvelope(const QByteArray& cbor, int depthCap, int* fdCount)
{
    *fdCount = 0;
    if (!isOneItemWithinDepth(cbor, depthCap))
        return qv::Unexpected(QStringLiteral("CBOR inválido ou fundo demais"));
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(cbor, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return qv::Unexpected(QStringLiteral("o quadro não é um mapa CBOR"));
    const QCborMap map = value.toMap();

    XpcEnvelope envelope;
    qsizetype known = 0;
    const bool hasId = map.contains(kId);
    const bool hasReplyTo = map.contains(kReplyTo);
    const bool hasOp = map.contains(kOp);
    if (hasId && hasOp && !hasReplyTo) {
        envelope.kind = XpcEnvelope::Kind::request;
    } else if (hasReplyTo && !hasId && !hasOp) {
        envelope.kind = XpcEnvelope::Kind::reply;
    } else if (hasOp && !hasId && !hasReplyTo) {
        envelope.kind = XpcEnvelope::Kind::message;
    } else {
        return qv::Unexpected(QStringLiteral("envelope sem forma conhecida"));
    }
    if (hasId || hasReplyTo) {
        const auto id = integerOf(map.value(hasId ? kId : kReplyTo));
        if (!id)
            return qv::Unexpected(QStringLiteral("número de chamada não inteiro"));
        envelope.id = *id;
        ++known;
    }
    if (hasOp) {
        const QCborValue op = map.value(kOp);
        if (!op.isString())
            return qv::Unexpected(QStringLiteral("operação não textual"));
        envelope.op = op.toString();
        ++known;
    }
    const QCborValue args = map.value(kArgs);
    if (!args.isMap())
        return qv::Unexpected(QStringLiteral("argumentos não são um mapa"));
    envelope.args = args.toMap();
    ++known;
    if (map.contains(kFds)) {
        const auto count = integerOf(map.value(kFds));
        if (!count || *count < 1 || *count > XpcLimits::maxDescriptorCap)
            return qv::Unexpected(QStringLiteral("contagem de descritores inválida"));
        *fdCount = int(*count);
        ++known;
    }
    if (map.size() != known)
        return qv::Unexpected(QStringLiteral("chaves a mais no envelope"));
    return envelope;
}

XpcFrameReader::XpcFrameReader(const XpcLimits& limits) : m_limits(limits) {}

void XpcFrameReader::append(const char* data, qint64 size, std::vector<XpcFd> fds)
{
    // Bytes already taken go before the buffer grows, so it never holds more than one frame and one read.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(data, size);
    for (auto& fd : fds)
        m_fds.push_back(std::move(fd));
}

qint64 XpcFrameReader::wantedBytes() const
{
    const qint64 have = m_buffer.size() - m_start;
    if (have < 4)
        return 4 - have;
    const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + m_start);
    if (qint64(length) > m_limits.inboundCap())
        return 0;
    return std::max<qint64>(0, 4 + qint64(length) - have);
}

qv::Expected<std::optional<XpcEnvelope>, QString> XpcFrameReader::next()
{
    if (m_failed)
        return qv::Unexpected(QStringLiteral("leitor já falhou"));
    const qint64 have = m_buffer.size() - m_start;
    if (have < 4)
        return std::optional<XpcEnvelope>{};
    const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + m_start);
    if (qint64(length) > m_limits.inboundCap()) {
        m_failed = true;
        return qv::Unexpected(
            QStringLiteral("quadro de %1 bytes anunciado, limite %2").arg(length).arg(m_limits.inboundCap()));
    }
    if (have < 4 + qint64(length))
        return std::optional<XpcEnvelope>{};
    const QByteArray cbor = m_buffer.mid(m_start + 4, length);
    m_start += 4 + qint64(length);

    int fdCount = 0;
    auto envelope = decodeXpcEnvelope(cbor, m_limits.depthCap, &fdCount);
    if (!envelope) {
        m_failed = true;
        return qv::Unexpected(envelope.error());
    }
    if (fdCount > m_limits.descriptorCap) {
        m_failed = true;
        return qv::Unexpected(
            QStringLiteral("%1 descritores anunciados, limite %2").arg(fdCount).arg(m_limits.descriptorCap));
    }
    // A frame's descriptors travel with its first byte, so they are here once the frame is whole.
    if (qint64(m_fds.size()) < fdCount) {
        m_failed = true;
        return qv::Unexpected(QStringLiteral("%1 descritores anunciados, %2 recebidos").arg(fdCount).arg(m_fds.size()));
    }
    for (int i = 0; i < fdCount; ++i) {
        envelope->fds.push_back(std::move(m_fds.front()));
        m_fds.pop_front();
    }
    return std::optional<XpcEnvelope>(std::move(*envelope));
}

qv::Expected<void, QString> XpcFrameReader::checkLeftovers() const
{
    // Only the frame under way may still own descriptors, and only when some of its bytes are here.
    const qint64 allowed = pendingBytes() > 0 ? m_limits.descriptorCap : 0;
    if (qint64(m_fds.size()) > allowed)
        return qv::Unexpected(QStringLiteral("%1 descritores sem quadro que os anuncie").arg(m_fds.size()));
    return {};
}

}  // namespace qv::platform
