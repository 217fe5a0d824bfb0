#include "QuorvelleCore/Keys/ShortcutStyle.h"

namespace qv {

ModifierCombo primaryModifier(ShortcutStyle style)
{
    return style == ShortcutStyle::mac ? ModifierCombo::command : ModifierCombo::control;
}

ShortcutStyle shortcutStyle(ModifierCombo primary)
{
    return primary == ModifierCombo::command ? ShortcutStyle::mac : ShortcutStyle::windows;
}

QString titleKey(ShortcutStyle style)
{
    return QStringLiteral("prefs.general.shortcutStyle.") + rawString(style);
}

}  // namespace qv
