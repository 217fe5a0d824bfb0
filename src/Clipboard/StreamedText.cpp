#include "Clipboard/StreamedText.h"

#include <algorithm>

#include "Clipboard/ClipboardText.h"

namespace qv::clipboard {

namespace {

bool isContinuation(char c)
{
    return (quint8(c) & 0xC0) == 0x80;
}

// The length a lead byte announces; 1 for a byte that starts no longer sequence.
qsizetype sequenceLength(char c)
{
    const quint8 b = quint8(c);
    if (b >= 0xF0 && b <= 0xF7)
        return 4;
    if (b >= 0xE0)
        return b <= 0xEF ? 3 : 1;
    if (b >= 0xC0)
        return 2;
    return 1;
}

// Where a sequence cut by the end of `bytes` begins; the size of `bytes` when none is.
qsizetype cutSequenceStart(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const char c = bytes[size - back];
        if (isContinuation(c))
            continue;
        return sequenceLength(c) > back ? size - back : size;
    }
    return size;
}

}  // namespace

StreamedText::StreamedText(Encoding encoding, qint64 capBytes) : m_encoding(encoding), m_capBytes(capBytes) {}

void StreamedText::expect(qint64 bytes)
{
    const qint64 units = std::min<qint64>(bytes, m_capBytes / qint64(sizeof(QChar)));
    if (units > m_text.capacity())
        m_text.reserve(qsizetype(units));
}

void StreamedText::decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_encoding == Encoding::latin1)
        m_text.append(QLatin1String(bytes.data(), bytes.size()));
    else
        m_text.append(QString::fromUtf8(bytes));
}

bool StreamedText::take(QByteArrayView piece)
{
    if (m_encoding == Encoding::utf8 && !m_carry.isEmpty()) {
        // Finish the sequence the last piece cut with the continuation bytes this one starts with.
        const qsizetype wanted = sequenceLength(m_carry.front()) - m_carry.size();
        qsizetype taken = 0;
        while (taken < wanted && taken < piece.size() && isContinuation(piece[taken]))
            ++taken;
        m_carry.append(piece.first(taken));
        piece = piece.sliced(taken);
        if (taken == wanted || !piece.isEmpty()) {
            decode(m_carry);
            m_carry.clear();
        }
    }
    if (m_encoding == Encoding::utf8 && m_carry.isEmpty()) {
        const qsizetype cut = cutSequenceStart(piece);
        m_carry = piece.sliced(cut).toByteArray();
        piece = piece.first(cut);
    }
    decode(piece);
    return qint64(m_text.size()) * qint64(sizeof(QChar)) <= m_capBytes;
}

bool StreamedText::isWhiteSpaceSoFar()
{
    if (!m_meaningful) {
        m_meaningful = !text::trimmedView(QStringView(m_text).sliced(m_scanned)).isEmpty();
        m_scanned = m_text.size();
    }
    return !m_meaningful;
}

QString StreamedText::finish()
{
    decode(m_carry);
    m_carry.clear();
    if (m_text.capacity() > m_text.size())
        m_text.squeeze();
    return std::move(m_text);
}

}  // namespace qv::clipboard
