#include "PaintApp/PaintMenuKeys.h"

#include "PaintCore/PaintShortcuts.h"
#include "QuorvelleCoreUI/MenuKeys.h"

namespace qv::paintapp::PaintMenuKeys {

using paint::PaintShortcuts;

QKeySequence keySequence(const paint::PaintKeyEquivalent& equivalent)
{
    if (equivalent.key == PaintShortcuts::backspace)
        return MenuKeys::keySequence(equivalent.modifiers, Qt::Key_Backspace);
    if (equivalent.key == PaintShortcuts::pageUp)
        return MenuKeys::keySequence(equivalent.modifiers, Qt::Key_PageUp);
    if (equivalent.key == PaintShortcuts::pageDown)
        return MenuKeys::keySequence(equivalent.modifiers, Qt::Key_PageDown);
    return MenuKeys::keySequence(equivalent.modifiers, equivalent.key);
}

QList<QKeySequence> keySequences(paint::PaintCommand command, const ShortcutPolicy& policy)
{
    QList<QKeySequence> sequences;
    for (const paint::PaintKeyEquivalent& equivalent : PaintShortcuts::equivalents(command, policy)) {
        const QKeySequence sequence = keySequence(equivalent);
        if (!sequence.isEmpty() && !sequences.contains(sequence))
            sequences << sequence;
    }
    return sequences;
}

}  // namespace qv::paintapp::PaintMenuKeys
