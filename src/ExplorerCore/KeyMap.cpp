#include "ExplorerCore/KeyMap.h"

namespace qv::explorer {

namespace {

using A = ExplorerAction;
using KeyCommand = ExplorerAction::Command;
using D = ExplorerAction::Direction;
using M = ModifierCombo;

std::optional<D> direction(KeyCode key)
{
    switch (key) {
    case KeyCode::up:
        return D::up;
    case KeyCode::down:
        return D::down;
    case KeyCode::home:
        return D::home;
    case KeyCode::end:
        return D::end;
    default:
        return std::nullopt;
    }
}

A moveOrExtend(D d, bool extend)
{
    return extend ? A(A::ExtendSelection{d}) : A(A::MoveSelection{d});
}

// The letters shared by the primary rule and the Command rule.
std::optional<A> editingLetter(KeyCode key)
{
    switch (key) {
    case KeyCode::a:
        return A(KeyCommand::selectAll);
    case KeyCode::z:
        return A(KeyCommand::undo);
    case KeyCode::x:
        return A(KeyCommand::cut);
    case KeyCode::c:
        return A(KeyCommand::copy);
    case KeyCode::v:
        return A(KeyCommand::paste);
    default:
        return std::nullopt;
    }
}

std::optional<A> primaryRule(KeyCode key, M modifiers, M primary)
{
    if (primary.isEmpty())
        return std::nullopt;
    if (modifiers == primary) {
        if (const auto letter = editingLetter(key))
            return letter;
        if (key == KeyCode::l)
            return A(KeyCommand::focusPathBar);
        if (key == KeyCode::y && !primary.contains(M::command))
            return A(KeyCommand::redo);
    }
    if (modifiers == (primary | M::shift)) {
        if (key == KeyCode::z)
            return A(KeyCommand::redo);
        if (key == KeyCode::n)
            return A(KeyCommand::newFolder);
        if (key == KeyCode::period)
            return A(KeyCommand::toggleHidden);
    }
    return std::nullopt;
}

std::optional<A> commandAndOptionRule(KeyCode key, M modifiers, TwinRule twins)
{
    if (modifiers == M::command) {
        if (const auto letter = editingLetter(key))
            return letter;
        if (key == KeyCode::backspace)
            return A(KeyCommand::deleteToTrash);
        if (key == KeyCode::up)
            return A(KeyCommand::up);
    }
    if (modifiers == (M::command | M::shift)) {
        if (key == KeyCode::period)
            return A(KeyCommand::toggleHidden);
        if (twins == TwinRule::commandEverywhere && key == KeyCode::n)
            return A(KeyCommand::newFolder);
        if (twins == TwinRule::commandEverywhere && key == KeyCode::z)
            return A(KeyCommand::redo);
    }
    if (modifiers == (M::command | M::option) && key == KeyCode::backspace)
        return A(KeyCommand::deletePermanently);
    if (modifiers == M::control && key == KeyCode::space)
        return A(KeyCommand::toggleCursor);
    if (modifiers == M::option) {
        switch (key) {
        case KeyCode::enter:
            return A(KeyCommand::properties);
        case KeyCode::left:
            return A(KeyCommand::back);
        case KeyCode::right:
            return A(KeyCommand::forward);
        case KeyCode::up:
            return A(A::MoveSelection{D::home});
        case KeyCode::down:
            return A(A::MoveSelection{D::end});
        default:
            break;
        }
    }
    if (modifiers == (M::option | M::shift)) {
        if (key == KeyCode::up)
            return A(A::ExtendSelection{D::home});
        if (key == KeyCode::down)
            return A(A::ExtendSelection{D::end});
    }
    return std::nullopt;
}

// The key's one-character label, lower-cased, when it is a letter or a digit.
std::optional<QString> jumpCharacter(KeyCode key)
{
    const QString label = displayName(key);
    if (label.size() != 1)
        return std::nullopt;
    const QString lower = label.toLower();
    if (!lower[0].isLetterOrNumber())
        return std::nullopt;
    return lower;
}

std::optional<A> plainRule(KeyCode key, M modifiers)
{
    const bool shift = modifiers == M::shift;
    if (!modifiers.isEmpty() && !shift)
        return std::nullopt;
    if (key == KeyCode::backspace)
        return shift ? std::nullopt : std::optional(A(KeyCommand::back));
    if (const auto d = direction(key))
        return moveOrExtend(*d, shift);
    if (key == KeyCode::forwardDelete)
        return A(shift ? KeyCommand::deletePermanently : KeyCommand::deleteToTrash);
    if (shift)
        return std::nullopt;
    switch (key) {
    case KeyCode::enter:
        return A(KeyCommand::open);
    case KeyCode::space:
        return A(KeyCommand::quickLook);
    case KeyCode::escape:
        return A(KeyCommand::clearSelection);
    case KeyCode::f5:
        return A(KeyCommand::refresh);
    case KeyCode::f2:
        return A(KeyCommand::rename);
    default:
        break;
    }
    if (const auto c = jumpCharacter(key))
        return A(A::JumpTo{*c});
    return std::nullopt;
}

}  // namespace

std::optional<ExplorerAction> KeyMap::action(KeyCode key, ModifierCombo modifiers, ModifierCombo primary,
                                             TwinRule twins, bool inTextField)
{
    if (inTextField)
        return key == KeyCode::enter && modifiers.isEmpty() ? std::optional(A(KeyCommand::open)) : std::nullopt;
    const bool homeOrEnd = key == KeyCode::home || key == KeyCode::end;
    if (homeOrEnd && (modifiers == M::control || modifiers == (M::control | M::shift)))
        return moveOrExtend(*direction(key), modifiers.contains(M::shift));
    const bool arrow = key == KeyCode::up || key == KeyCode::down || key == KeyCode::left || key == KeyCode::right;
    if (modifiers.contains(M::control) && (arrow || homeOrEnd))
        return std::nullopt;
    if (const auto a = primaryRule(key, modifiers, primary))
        return a;
    if (const auto a = commandAndOptionRule(key, modifiers, twins))
        return a;
    return plainRule(key, modifiers);
}

}  // namespace qv::explorer
