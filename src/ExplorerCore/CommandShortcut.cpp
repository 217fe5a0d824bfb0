#include "ExplorerCore/CommandShortcut.h"

namespace qv::explorer {

ModifierCombo CommandShortcut::extra() const
{
    ModifierCombo out;
    if (shift)
        out = out.united(ModifierCombo::shift);
    if (option)
        out = out.united(ModifierCombo::option);
    if (command)
        out = out.united(ModifierCombo::command);
    return out;
}

CommandShortcut::Binding CommandShortcut::binding(ModifierCombo primaryModifier) const
{
    return Binding{key, primary ? extra().united(primaryModifier) : extra()};
}

QString CommandShortcut::keyCharacter() const
{
    return displayName(key).toLower();
}

}  // namespace qv::explorer
