#include "NotesApp/ReplaceAllJob.h"

#include <algorithm>

#include <QString>
#include <QTextBoundaryFinder>

#include "NotesCore/FindReplace.h"

namespace qv::notesapp {

namespace {

// Enough of the new text on either side of the caret to find the start of its character.
constexpr qsizetype kCaretContext = 64;

// The start of the character (grapheme cluster) that holds `offset`.
qsizetype characterStart(const QString& text, qsizetype offset)
{
    if (offset <= 0 || offset >= text.size())
        return offset;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    if (finder.isAtBoundary())
        return offset;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? offset : previous;
}

}  // namespace

std::optional<PreparedReplaceAll> prepareReplaceAll(const QByteArray& utf8, const notes::FindPanelState& state,
                                                    qsizetype caret, qsizetype pieceUnits,
                                                    const std::function<void(int)>& stepDone)
{
    const QString whole = QString::fromUtf8(utf8);
    stepDone(1);
    const QList<notes::FindReplace::ReplacedSpan> pieces =
        notes::FindReplace::replaceAllPieces(whole, state.query, state.replacement, state.options, pieceUnits);
    stepDone(2);
    if (pieces.isEmpty())
        return std::nullopt;
    PreparedReplaceAll prepared;
    prepared.pieces.reserve(pieces.size());
    for (const notes::FindReplace::ReplacedSpan& piece : pieces) {
        prepared.pieces.append({piece.range, piece.text.toUtf8()});
        prepared.count += piece.count;
    }
    stepDone(3);

    // The new text is the text between the pieces and the pieces' new text in turn: only the part around the
    // caret is put together.
    QList<QStringView> parts;
    qsizetype kept = 0;
    for (const notes::FindReplace::ReplacedSpan& piece : pieces) {
        parts.append(QStringView(whole).sliced(kept, piece.range.location - kept));
        parts.append(QStringView(piece.text));
        kept = piece.range.end();
    }
    parts.append(QStringView(whole).sliced(kept));
    qsizetype length = 0;
    for (const QStringView part : parts)
        length += part.size();
    const qsizetype at = std::clamp<qsizetype>(caret, 0, length);
    const qsizetype from = std::max<qsizetype>(0, at - kCaretContext);
    const qsizetype to = std::min(length, at + kCaretContext);
    QString around;
    qsizetype offset = 0;
    for (const QStringView part : parts) {
        const qsizetype lo = std::clamp(from - offset, qsizetype(0), part.size());
        const qsizetype hi = std::clamp(to - offset, qsizetype(0), part.size());
        around += part.sliced(lo, hi - lo);
        offset += part.size();
    }
    prepared.caret = from + characterStart(around, at - from);
    stepDone(kReplaceAllSteps);
    return prepared;
}

}  // namespace qv::notesapp
