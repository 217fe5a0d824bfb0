#include "NotesCore/NotesMenuShortcuts.h"

#include <algorithm>

namespace qv::notes::NotesMenuShortcuts {

namespace {

struct Plain {
    NotesAction action;
    const char* key;
    ModifierCombo extra;
};

// Actions that follow the plain pattern: key with the primary plus extra, then its Command twin.
constexpr Plain kPlain[] = {
    {NotesAction::newTab, "t", {}},
    {NotesAction::newWindow, "n", {}},
    {NotesAction::open, "o", {}},
    {NotesAction::save, "s", {}},
    {NotesAction::saveAs, "s", ModifierCombo::shift},
    {NotesAction::print, "p", {}},
    {NotesAction::closeTab, "w", {}},
    {NotesAction::closeWindow, "w", ModifierCombo::shift},
    {NotesAction::undo, "z", {}},
    {NotesAction::cut, "x", {}},
    {NotesAction::copy, "c", {}},
    {NotesAction::paste, "v", {}},
    {NotesAction::selectAll, "a", {}},
    {NotesAction::find, "f", {}},
    {NotesAction::goToLine, "g", {}},
    {NotesAction::zoomReset, "0", {}},
};

void addWithTwin(QList<Shortcut>& out, NotesAction action, const QString& key, ModifierCombo extra,
                 const ShortcutPolicy& policy)
{
    out.append({action, key, policy.primary | extra, false, false});
    if (policy.grantsCommandTwin(key, extra))
        out.append({action, key, ModifierCombo::command | extra, true, false});
}

}  // namespace

QString f3()
{
    return QString(QChar(0xF706));
}

QString f5()
{
    return QString(QChar(0xF708));
}

QList<Shortcut> shortcuts(NotesAction action, const ShortcutPolicy& policy)
{
    const ModifierCombo p = policy.primary;
    const ModifierCombo cmd = ModifierCombo::command;
    const ModifierCombo shift = ModifierCombo::shift;
    QList<Shortcut> out;
    for (const Plain& plain : kPlain) {
        if (plain.action == action) {
            addWithTwin(out, action, QString::fromLatin1(plain.key), plain.extra, policy);
            return out;
        }
    }
    switch (action) {
    case NotesAction::redo:
        if (p == cmd) {
            out.append({action, QStringLiteral("z"), cmd | shift, false, false});
            out.append({action, QStringLiteral("y"), cmd, false, true});
        } else {
            addWithTwin(out, action, QStringLiteral("y"), {}, policy);
            out.append({action, QStringLiteral("z"), cmd | shift, false, true});
        }
        break;
    case NotesAction::replace:
        if (p.contains(cmd)) {
            out.append({action, QStringLiteral("f"), p | ModifierCombo::option, false, false});
        } else {
            out.append({action, QStringLiteral("h"), p, false, false});
            if (policy.grantsCommandTwin(QStringLiteral("h"), {}))
                out.append({action, QStringLiteral("f"), cmd | ModifierCombo::option, false, true});
        }
        break;
    case NotesAction::findNext:
        out.append({action, f3(), {}, false, false});
        break;
    case NotesAction::findPrevious:
        out.append({action, f3(), shift, false, false});
        break;
    case NotesAction::dateTime:
        out.append({action, f5(), {}, false, false});
        break;
    case NotesAction::showSpelling:
        out.append({action, QStringLiteral(":"), cmd, false, false});
        break;
    case NotesAction::checkSpelling:
        out.append({action, QStringLiteral(";"), cmd, false, false});
        break;
    case NotesAction::zoomIn:
    case NotesAction::zoomOut: {
        const QString key = action == NotesAction::zoomIn ? QStringLiteral("=") : QStringLiteral("-");
        out.append({action, key, p, false, false});
        out.append({action, key, p | shift, true, false});
        if (policy.grantsCommandTwin(key, {}))
            out.append({action, key, cmd, true, false});
        if (policy.grantsCommandTwin(key, shift))
            out.append({action, key, cmd | shift, true, false});
        break;
    }
    default:
        break;
    }
    return out;
}

QList<Shortcut> table(const ShortcutPolicy& policy)
{
    QList<Shortcut> out;
    for (NotesAction a : keyedActions)
        out += shortcuts(a, policy);
    return out;
}

QList<Shortcut> unfoldableAlternates(const QList<Shortcut>& entries)
{
    QList<Shortcut> bad;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Shortcut& e = entries[i];
        if (!e.isAlternate)
            continue;
        if (i == 0) {
            bad.append(e);
            continue;
        }
        const Shortcut& before = entries[i - 1];
        if (before.action != e.action || before.key != e.key || before.modifiers == e.modifiers || before.isHidden)
            bad.append(e);
    }
    return bad;
}

QList<Shortcut> misplacedHidden(const QList<Shortcut>& entries)
{
    QList<Shortcut> bad;
    for (const Shortcut& e : entries) {
        if (!e.isHidden)
            continue;
        const bool shadowed = std::any_of(entries.begin(), entries.end(), [&](const Shortcut& other) {
            return other.isVisible() && other.action == e.action && other.key == e.key;
        });
        if (e.isAlternate || shadowed)
            bad.append(e);
    }
    return bad;
}

}  // namespace qv::notes::NotesMenuShortcuts
