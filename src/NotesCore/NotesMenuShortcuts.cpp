#include "NotesCore/NotesMenuShortcuts.h"

#include <algorithm>

namespace qv::notes::NotesMenuShortcuts {

namespace {

struct Plain {
    Command command;
    const char* key;
    ModifierCombo extra;
};

// Commands that follow the plain pattern: key with the primary plus extra, then its Command twin.
constexpr Plain kPlain[] = {
    {Command::newTab, "t", {}},       {Command::newWindow, "n", {}},  {Command::open, "o", {}},
    {Command::save, "s", {}},         {Command::saveAs, "s", ModifierCombo::shift},
    {Command::print, "p", {}},        {Command::closeTab, "w", {}},
    {Command::closeWindow, "w", ModifierCombo::shift},
    {Command::undo, "z", {}},         {Command::cut, "x", {}},        {Command::copy, "c", {}},
    {Command::paste, "v", {}},        {Command::selectAll, "a", {}},  {Command::find, "f", {}},
    {Command::goToLine, "g", {}},     {Command::zoomReset, "0", {}},
};

void addWithTwin(QList<Shortcut>& out, Command command, const QString& key, ModifierCombo extra,
                 const ShortcutPolicy& policy)
{
    out.append({command, key, policy.primary | extra, false, false});
    if (policy.grantsCommandTwin(key, extra))
        out.append({command, key, ModifierCombo::command | extra, true, false});
}

} // namespace

QString f3()
{
    return QString(QChar(0xF706));
}

QString f5()
{
    return QString(QChar(0xF708));
}

QList<Shortcut> shortcuts(Command command, const ShortcutPolicy& policy)
{
    const ModifierCombo p = policy.primary;
    const ModifierCombo cmd = ModifierCombo::command;
    const ModifierCombo shift = ModifierCombo::shift;
    QList<Shortcut> out;
    for (const Plain& plain : kPlain) {
        if (plain.command == command) {
            addWithTwin(out, command, QString::fromLatin1(plain.key), plain.extra, policy);
            return out;
        }
    }
    switch (command) {
    case Command::redo:
        if (p == cmd) {
            out.append({command, QStringLiteral("z"), cmd | shift, false, false});
            out.append({command, QStringLiteral("y"), cmd, false, true});
        } else {
            addWithTwin(out, command, QStringLiteral("y"), {}, policy);
            out.append({command, QStringLiteral("z"), cmd | shift, false, true});
        }
        break;
    case Command::replace:
        if (p.contains(cmd)) {
            out.append({command, QStringLiteral("f"), p | ModifierCombo::option, false, false});
        } else {
            out.append({command, QStringLiteral("h"), p, false, false});
            if (policy.grantsCommandTwin(QStringLiteral("h"), {}))
                out.append({command, QStringLiteral("f"), cmd | ModifierCombo::option, false, true});
        }
        break;
    case Command::findNext:
        out.append({command, f3(), {}, false, false});
        break;
    case Command::findPrevious:
        out.append({command, f3(), shift, false, false});
        break;
    case Command::dateTime:
        out.append({command, f5(), {}, false, false});
        break;
    case Command::showSpelling:
        out.append({command, QStringLiteral(":"), cmd, false, false});
        break;
    case Command::checkSpelling:
        out.append({command, QStringLiteral(";"), cmd, false, false});
        break;
    case Command::zoomIn:
    case Command::zoomOut: {
        const QString key = command == Command::zoomIn ? QStringLiteral("=") : QStringLiteral("-");
        out.append({command, key, p, false, false});
        out.append({command, key, p | shift, true, false});
        if (policy.grantsCommandTwin(key, {}))
            out.append({command, key, cmd, true, false});
        if (policy.grantsCommandTwin(key, shift))
            out.append({command, key, cmd | shift, true, false});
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
    for (Command c : allCommands)
        out += shortcuts(c, policy);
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
        if (before.command != e.command || before.key != e.key || before.modifiers == e.modifiers || before.isHidden)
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
            return other.isVisible() && other.command == e.command && other.key == e.key;
        });
        if (e.isAlternate || shadowed)
            bad.append(e);
    }
    return bad;
}

} // namespace qv::notes::NotesMenuShortcuts
