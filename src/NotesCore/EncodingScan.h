#pragma once

#include <cstddef>
#include <optional>

#include <QByteArrayView>
#include <QList>
#include <QString>

#include "NotesCore/DetectionResult.h"
#include "NotesCore/LineEnding.h"
#include "NotesCore/TextEncoding.h"

namespace qv::notes {

/// One way to decode a file, from what a scan of its bytes found.
struct DecodingPlan {
    TextEncoding encoding = TextEncoding::utf8;
    bool hadBOM = false;
    /// Bytes of the mark to skip before decoding.
    qsizetype skip = 0;
    /// UTF-16 units of the decoded text, before line breaks are normalised.
    qsizetype units = 0;
    bool operator==(const DecodingPlan&) const = default;
};

/// One pass over a file's bytes, fed in chunks of any size, that finds what detection needs without keeping
/// the bytes: the leading mark, the zero bytes at even and odd offsets, and whether the bytes are UTF-8.
class EncodingScan final {
public:
    void feed(QByteArrayView chunk);
    qint64 size() const { return m_size; }
    /// The ways to try, in the detection order: a mark's encoding, UTF-16 guessed from the zero bytes, UTF-8,
    /// windows-1252. UTF-16 is listed when its length fits; whether its surrogates pair is found by decoding,
    /// and a plan that does not decode gives way to the next. The last always decodes.
    QList<DecodingPlan> plans() const;
    /// The plan `plans()` would list first were the file `totalBytes` long and the rest like what was fed so
    /// far, when that is a UTF-16 or windows-1252 plan: a reader can decode while it scans and keep the text
    /// when the whole scan lists the same plan first. None for UTF-8, whose length is known only at the end.
    /// A UTF-16 plan from a mark comes first whatever follows, as long as the length is `totalBytes`.
    std::optional<DecodingPlan> expectedPlan(qint64 totalBytes) const;

private:
    /// `plans()` for `n` bytes, with the zero bytes seen so far set against `pairs` pairs.
    QList<DecodingPlan> plansFor(qint64 n, double pairs) const;

    qint64 m_size = 0;
    unsigned char m_head[3] = {};
    qint64 m_zeroEven = 0;
    qint64 m_zeroOdd = 0;
    bool m_utf8Valid = true;
    int m_utf8Need = 0;
    unsigned char m_utf8Low = 0x80;
    unsigned char m_utf8High = 0xBF;
    qint64 m_utf8Units = 0;
};

/// Decodes the bytes of a plan, fed in chunks after the mark, into a text of exactly `plan.units` units.
/// Checks as it goes, so that bytes that changed since the scan are noticed instead of trusted.
class PlannedDecoder final {
public:
    explicit PlannedDecoder(const DecodingPlan& plan);
    /// False when the bytes do not fit the plan.
    bool feed(QByteArrayView chunk);
    /// The text, or none when the bytes did not fit the plan.
    std::optional<QString> finish();

private:
    bool put(char16_t unit);

    // Room past the planned units for whole vector stores.
    static constexpr qsizetype kSlack = 16;

    DecodingPlan m_plan;
    QString m_text;
    char16_t* m_out = nullptr;
    qsizetype m_written = 0;
    bool m_ok = true;
    QByteArray m_carry;  // an incomplete sequence at the end of the last chunk
};

/// The size from which a text buffer about to be written from end to end asks for huge pages, in huge pages.
inline constexpr std::size_t kTextHugePagesMinimum = 4;

/// The result for a decoded text: its breaks counted (a break unit of every encoding is the same code unit),
/// made LF unless the text looks binary and mixes kinds, and the line ending chosen from the counts.
DetectionResult finishDetection(QString text, const DecodingPlan& plan);
/// The same, also giving where each line of the resulting text starts, as `LineIndex` finds them.
DetectionResult finishDetection(QString text, const DecodingPlan& plan, QList<qsizetype>* starts);

}  // namespace qv::notes
