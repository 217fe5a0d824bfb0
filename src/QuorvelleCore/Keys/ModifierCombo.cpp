#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv {

QString ModifierCombo::displayName() const
{
    QString out;
    if (contains(control))
        out += QChar(0x2303);
    if (contains(option))
        out += QChar(0x2325);
    if (contains(shift))
        out += QChar(0x21E7);
    if (contains(command))
        out += QChar(0x2318);
    return out;
}

ModifierCombo ModifierCombo::fromQt(Qt::KeyboardModifiers modifiers)
{
    ModifierCombo out;
    if (modifiers.testFlag(Qt::ControlModifier))
        out.insert(control);
    if (modifiers.testFlag(Qt::AltModifier))
        out.insert(option);
    if (modifiers.testFlag(Qt::ShiftModifier))
        out.insert(shift);
    if (modifiers.testFlag(Qt::MetaModifier))
        out.insert(command);
    return out;
}

quint16 ModifierCombo::x11Modifiers() const
{
    quint16 mask = 0;
    if (contains(control))
        mask |= x11mask::control;
    if (contains(option))
        mask |= x11mask::mod1;
    if (contains(shift))
        mask |= x11mask::shift;
    if (contains(command))
        mask |= x11mask::mod4;
    return mask;
}

ModifierCombo ModifierCombo::fromX11Modifiers(quint16 mask)
{
    ModifierCombo out;
    if (mask & x11mask::control)
        out.insert(control);
    if (mask & x11mask::mod1)
        out.insert(option);
    if (mask & x11mask::shift)
        out.insert(shift);
    if (mask & x11mask::mod4)
        out.insert(command);
    return out;
}

json::Decoded<ModifierCombo> ModifierCombo::fromJson(const QJsonValue& value)
{
    auto raw = json::decode<quint8>(value);
    if (!raw)
        return Unexpected(raw.error());
    return ModifierCombo(*raw);
}

}  // namespace qv
