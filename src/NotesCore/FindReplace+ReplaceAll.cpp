#include <algorithm>
#include <span>
#include <vector>

#include "NotesCore/EncodingScan.h"
#include "NotesCore/FindReplace.h"
#include "NotesCore/FindReplaceParts.h"
#include "QuorvelleCore/Foundation/HugePages.h"

namespace qv::notes::FindReplace {

namespace {

using detail::partsFor;
using detail::replaceAllStarts;
using detail::runParts;

QChar* writePart(QChar* out, QStringView text, qsizetype from, qsizetype to, std::span<const qsizetype> starts,
                 qsizetype matchLength, QStringView replacement)
{
    qsizetype at = from;
    for (const qsizetype start : starts) {
        out = std::copy(text.begin() + at, text.begin() + start, out);
        out = std::copy(replacement.begin(), replacement.end(), out);
        at = start + matchLength;
    }
    return std::copy(text.begin() + at, text.begin() + to, out);
}

// Writes text[from, to) with every match replaced into `out`, which has room for it. The parts are cut between
// matches, so each knows where its output starts.
void writeReplaced(QChar* out, QStringView text, qsizetype from, qsizetype to, std::span<const qsizetype> starts,
                   qsizetype matchLength, QStringView replacement)
{
    struct Cut {
        qsizetype at;
        size_t match;  // the first match at or after `at`
    };
    const int parts = partsFor(to - from);
    std::vector<Cut> cuts(static_cast<size_t>(parts) + 1);
    cuts.front() = {from, 0};
    cuts.back() = {to, starts.size()};
    for (int k = 1; k < parts; ++k) {
        qsizetype at = from + (to - from) * k / parts;
        const size_t match = size_t(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin());
        if (match > 0 && starts[match - 1] + matchLength > at)
            at = starts[match - 1] + matchLength;
        cuts[size_t(k)] = {std::max(at, cuts[size_t(k) - 1].at), match};
    }
    const qsizetype growth = replacement.size() - matchLength;
    runParts(parts, [&](int k) {
        const Cut& cut = cuts[size_t(k)];
        const Cut& next = cuts[size_t(k) + 1];
        writePart(out + (cut.at - from) + qsizetype(cut.match) * growth, text, cut.at, next.at,
                  starts.subspan(cut.match, next.match - cut.match), matchLength, replacement);
    });
}

}  // namespace

// The matches are found first, so that the new text is allocated once at its final size.
std::optional<ReplacedSpan> replaceAllSpan(QStringView text, QStringView query, QStringView replacement,
                                           const FindOptions& options)
{
    const std::vector<qsizetype> starts = replaceAllStarts(text, query, options);
    if (starts.empty())
        return std::nullopt;
    const qsizetype m = query.size();
    const qsizetype count = qsizetype(starts.size());
    const TextRange range{starts.front(), starts.back() + m - starts.front()};
    QString span(range.length - count * m + count * replacement.size(), Qt::Uninitialized);
    qv::adviseHugePages(span.data(), size_t(span.size()) * 2, kTextHugePagesMinimum);
    writeReplaced(span.data(), text, range.location, range.end(), starts, m, replacement);
    return ReplacedSpan{range, std::move(span), count};
}

QList<ReplacedSpan> replaceAllPieces(QStringView text, QStringView query, QStringView replacement,
                                     const FindOptions& options, qsizetype pieceUnits)
{
    const std::vector<qsizetype> starts = replaceAllStarts(text, query, options);
    const qsizetype m = query.size();
    QList<ReplacedSpan> pieces;
    std::vector<size_t> firstMatch;  // of each piece, and the end
    for (size_t i = 0; i < starts.size();) {
        size_t j = i + 1;
        while (j < starts.size() && starts[j] + m - starts[i] <= pieceUnits)
            ++j;
        const qsizetype count = qsizetype(j - i);
        const TextRange range{starts[i], starts[j - 1] + m - starts[i]};
        pieces.append(
            ReplacedSpan{range, QString(range.length + count * (replacement.size() - m), Qt::Uninitialized), count});
        firstMatch.push_back(i);
        i = j;
    }
    firstMatch.push_back(starts.size());
    // Each thread writes whole pieces, as many as the others.
    const int parts = int(std::clamp<qsizetype>(pieces.size(), 1, partsFor(text.size())));
    ReplacedSpan* const written = pieces.data();
    runParts(parts, [&](int k) {
        const qsizetype from = pieces.size() * k / parts;
        const qsizetype to = pieces.size() * (k + 1) / parts;
        for (qsizetype p = from; p < to; ++p) {
            ReplacedSpan& piece = written[p];
            const size_t first = firstMatch[size_t(p)];
            writePart(piece.text.data(), text, piece.range.location, piece.range.end(),
                      std::span(starts).subspan(first, firstMatch[size_t(p) + 1] - first), m, replacement);
        }
    });
    return pieces;
}

Replaced replaceAll(QStringView text, QStringView query, QStringView replacement, const FindOptions& options)
{
    const std::vector<qsizetype> starts = replaceAllStarts(text, query, options);
    if (starts.empty())
        return {text.toString(), 0};
    const qsizetype m = query.size();
    const qsizetype count = qsizetype(starts.size());
    QString result(text.size() - count * m + count * replacement.size(), Qt::Uninitialized);
    qv::adviseHugePages(result.data(), size_t(result.size()) * 2, kTextHugePagesMinimum);
    writeReplaced(result.data(), text, 0, text.size(), starts, m, replacement);
    return {std::move(result), count};
}

}  // namespace qv::notes::FindReplace
