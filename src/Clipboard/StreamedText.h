#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qv::clipboard {

/// A text decoded from its bytes as they arrive, so that a capture never holds the whole bytes and the whole text at
/// once: the text plus one piece. UTF-8 pieces are cut only between whole sequences (the few bytes of one split
/// between pieces wait for the next), so the text is the one the whole bytes decode to; Latin-1 has no sequences.
/// The text may hold at most `capBytes` (two a UTF-16 unit): past that, `take` answers false and the text is
/// abandoned.
class StreamedText final {
public:
    enum class Encoding { utf8, latin1 };

    StreamedText(Encoding encoding, qint64 capBytes);

    /// The owner's announced size in bytes: room for that many units is made at once (a unit per byte at most),
    /// within the cap.
    void expect(qint64 bytes);
    /// False when the text passed the cap.
    [[nodiscard]] bool take(QByteArrayView piece);
    /// The text, with what a cut sequence at the very end decodes to; room beyond it given back.
    QString finish();

    /// Whether the text decoded so far is empty or white space only; each unit is looked at once.
    bool isWhiteSpaceSoFar();
    /// Bytes of the text decoded so far (two a UTF-16 unit).
    qint64 textBytes() const { return qint64(m_text.size()) * qint64(sizeof(QChar)); }
    /// Bytes the text holds now, room made for it included.
    qint64 heldBytes() const { return qint64(m_text.capacity()) * qint64(sizeof(QChar)); }

private:
    void decode(QByteArrayView bytes);

    Encoding m_encoding;
    qint64 m_capBytes;
    QString m_text;
    // The start of a sequence cut at the end of the last piece (at most three bytes).
    QByteArray m_carry;
    // Units looked at by `isWhiteSpaceSoFar`, and whether one was not white space.
    qsizetype m_scanned = 0;
    bool m_meaningful = false;
};

}  // namespace qv::clipboard
