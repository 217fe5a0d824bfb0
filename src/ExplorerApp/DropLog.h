#pragma once

#include <optional>

#include <QString>

#include "ExplorerApp/DragOperations.h"
#include "ExplorerCore/ClipboardState.h"
#include "ExplorerCore/DropEffect.h"

namespace qv::explorerapp {

/// The drag-and-drop trace, in "app.quorvelle.explorer.drop", with the suite's Portuguese lines; Booleans are
/// written "true" and "false". Main thread only.
class DropLog final {
public:
    DropLog() = delete;

    /// "validar …", written only when the drag (its entry number) or the line differs from the last one written.
    static void validated(const QString& caller, qint64 dragSequence, qsizetype items,
                          std::optional<explorer::DropEffect> effect, DragOperations sourceMask, DragOperations answer);
    static void read(qsizetype count, qsizetype references);
    static void accepted(const QString& caller, qsizetype items, bool accepted, const QString& reason);
    static void dropped(qsizetype items, explorer::DropEffect effect, std::optional<explorer::ClipboardMode> mode,
                        DragOperations mask, bool optionHeld);
    /// "copy+move", in the order copy, move, link, generic, delete; "[]" for none of these.
    static QString describe(DragOperations operations);
    /// The validation line as it would be written, without "validar ".
    static QString validationLine(const QString& caller, qsizetype items, std::optional<explorer::DropEffect> effect,
                                  DragOperations sourceMask, DragOperations answer);
    /// Forgets the last validation (tests).
    static void resetValidation();
};

}  // namespace qv::explorerapp
