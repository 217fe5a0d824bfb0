#pragma once

#include <functional>
#include <optional>

#include <QByteArray>

#include "NotesCore/FindPanelState.h"
#include "NotesCore/TextRange.h"

namespace qv::notesapp {

/// A replace-all worked out on a copy of the text, to be applied as one edit.
struct PreparedReplaceAll {
    /// What the edit replaces, in UTF-16 units of the text read, and its new text in UTF-8.
    notes::TextRange range;
    QByteArray replacement;
    qsizetype count = 0;
    /// Where the caret goes in the new text: where it was, clamped, at the start of its character.
    qsizetype caret = 0;
};

inline constexpr int kReplaceAllSteps = 4;

/// Works out the replace-all of `state`'s query over `utf8` (the surface's bytes) with the caret at `caret`,
/// telling each step done (1 to kReplaceAllSteps) to `stepDone`; none when nothing matches. Any thread.
std::optional<PreparedReplaceAll> prepareReplaceAll(const QByteArray& utf8, const notes::FindPanelState& state,
                                                    qsizetype caret, const std::function<void(int)>& stepDone);

}  // namespace qv::notesapp
