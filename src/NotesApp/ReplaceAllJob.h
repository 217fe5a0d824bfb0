#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>

#include "NotesApp/SurfaceSlices.h"
#include "NotesCore/FindPanelState.h"

namespace qv::notesapp {

/// A replace-all worked out on a copy of the text, to be made as one undo step.
struct PreparedReplaceAll {
    /// The edits, in UTF-16 units of the text read, in order and apart, each with its new text in UTF-8.
    QList<SlicedReplacement::Piece> pieces;
    qsizetype count = 0;
    /// Where the caret goes in the new text: where it was, clamped, at the start of its character.
    qsizetype caret = 0;
};

inline constexpr int kReplaceAllSteps = 4;

/// Works out the replace-all of `state`'s query over `utf8` (the surface's bytes) with the caret at `caret`, cut
/// into pieces of at most `pieceUnits` units of the text each (a match longer than that is a piece alone), telling
/// each step done (1 to kReplaceAllSteps) to `stepDone`; none when nothing matches. Any thread.
std::optional<PreparedReplaceAll> prepareReplaceAll(const QByteArray& utf8, const notes::FindPanelState& state,
                                                    qsizetype caret, qsizetype pieceUnits,
                                                    const std::function<void(int)>& stepDone);

}  // namespace qv::notesapp
