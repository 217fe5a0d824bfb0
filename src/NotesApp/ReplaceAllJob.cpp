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
                                                    qsizetype caret, const std::function<void(int)>& stepDone)
{
    const QString whole = QString::fromUtf8(utf8);
    stepDone(1);
    auto span = notes::FindReplace::replaceAllSpan(whole, state.query, state.replacement, state.options);
    stepDone(2);
    if (!span)
        return std::nullopt;
    PreparedReplaceAll prepared{span->range, span->text.toUtf8(), span->count, 0};
    stepDone(3);

    // The new text is the text before the first match, the span, and the text after the last match: only the
    // part around the caret is put together.
    const QStringView before = QStringView(whole).first(span->range.location);
    const QStringView after = QStringView(whole).sliced(span->range.end());
    const qsizetype length = before.size() + span->text.size() + after.size();
    const qsizetype at = std::clamp<qsizetype>(caret, 0, length);
    const qsizetype from = std::max<qsizetype>(0, at - kCaretContext);
    const qsizetype to = std::min(length, at + kCaretContext);
    QString around;
    qsizetype offset = 0;
    for (const QStringView part : {before, QStringView(span->text), after}) {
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
