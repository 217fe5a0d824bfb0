#include "PaintCore/PaintShortcuts.h"

#include <optional>

namespace qv::paint {

using C = PaintCommand;
using M = ModifierCombo;

const QString PaintShortcuts::pageUp = QString(QChar(0xF72C));
const QString PaintShortcuts::pageDown = QString(QChar(0xF72D));
const QString PaintShortcuts::backspace = QString(QChar(0x0008));

namespace {

struct Binding {
    QString key;
    ModifierCombo extra;
};

std::optional<Binding> binding(PaintCommand command)
{
    const auto plain = [](const char* key) { return Binding{QString::fromLatin1(key), M()}; };
    switch (command) {
    case C::newDocument:
        return plain("n");
    case C::open:
        return plain("o");
    case C::save:
        return plain("s");
    case C::saveAs:
        return Binding{QStringLiteral("s"), M::shift};
    case C::print:
        return plain("p");
    case C::pageSetup:
        return Binding{QStringLiteral("p"), M::shift};
    case C::imageProperties:
        return plain("e");
    case C::undo:
        return plain("z");
    case C::redo:
        return plain("y");
    case C::paste:
        return plain("v");
    case C::cut:
        return plain("x");
    case C::copy:
        return plain("c");
    case C::selectAll:
        return plain("a");
    case C::resize:
        return plain("w");
    case C::zoomIn:
        return plain("+");
    case C::zoomOut:
        return plain("-");
    case C::rulers:
        return plain("r");
    case C::gridLines:
        return plain("g");
    default:
        return std::nullopt;
    }
}

QList<PaintKeyEquivalent> fixed(PaintCommand command)
{
    switch (command) {
    case C::redo:
        return {{QStringLiteral("z"), M{M::shift, M::command}}};
    case C::deleteSelection:
        return {{PaintShortcuts::backspace, M::command}};
    case C::zoomIn:
        return {{QStringLiteral("+"), M::command}, {QStringLiteral("="), M::command}};
    case C::zoomOut:
        return {{QStringLiteral("-"), M::command}};
    case C::zoomNormal:
        return {{QStringLiteral("0"), M::command}};
    case C::fullScreen:
        return {{QStringLiteral("f"), M{M::control, M::command}}};
    default:
        return {};
    }
}

ModifierCombo effectivePrimary(ModifierCombo primary)
{
    return primary.isEmpty() ? M::command : primary;
}

std::optional<PaintKeyEquivalent> primaryEquivalent(PaintCommand command, ModifierCombo primary)
{
    const auto table = PaintShortcuts::table(primary);
    const auto it = table.find(command);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

}  // namespace

const QList<PaintCommand>& PaintShortcuts::commands()
{
    static const QList<PaintCommand> list{
        C::newDocument, C::open,      C::save,   C::saveAs, C::print,     C::pageSetup,       C::undo,
        C::redo,        C::cut,       C::copy,   C::paste,  C::selectAll, C::imageProperties, C::resize,
        C::rulers,      C::gridLines, C::zoomIn, C::zoomOut};
    return list;
}

const QList<PaintKeyEquivalent>& PaintShortcuts::reserved()
{
    static const QList<PaintKeyEquivalent> list{
        {QStringLiteral("w"), M::command}, {QStringLiteral("m"), M::command},
        {QStringLiteral("h"), M::command}, {QStringLiteral("h"), M{M::option, M::command}},
        {QStringLiteral("q"), M::command},
    };
    return list;
}

std::map<PaintCommand, PaintKeyEquivalent> PaintShortcuts::table(ModifierCombo modifier)
{
    const ModifierCombo p = effectivePrimary(modifier);
    std::map<PaintCommand, PaintKeyEquivalent> out;
    for (PaintCommand command : commands()) {
        const auto b = binding(command);
        if (!b)
            continue;
        PaintKeyEquivalent candidate{b->key, p.united(b->extra)};
        if (!reserved().contains(candidate))
            out.emplace(command, std::move(candidate));
    }
    return out;
}

QList<PaintKeyEquivalent> PaintShortcuts::aliases(PaintCommand command, const ShortcutPolicy& policy)
{
    const ModifierCombo p = effectivePrimary(policy.primary);
    const auto primary = primaryEquivalent(command, p);

    QList<PaintKeyEquivalent> candidates;
    if (const auto b = binding(command)) {
        const ShortcutPolicy effective{p, policy.twins};
        if (effective.grantsCommandTwin(b->key, b->extra))
            candidates.append({b->key, b->extra.united(M::command)});
    }
    candidates.append(fixed(command));
    if (command == C::zoomIn)
        candidates.append({{QStringLiteral("="), p}, {pageUp, p}});
    else if (command == C::zoomOut)
        candidates.append({pageDown, p});

    QList<PaintKeyEquivalent> kept;
    for (const auto& c : candidates) {
        if ((primary && c == *primary) || kept.contains(c) || reserved().contains(c))
            continue;
        kept.append(c);
    }
    return kept;
}

QList<PaintKeyEquivalent> PaintShortcuts::equivalents(PaintCommand command, const ShortcutPolicy& policy)
{
    const ModifierCombo p = effectivePrimary(policy.primary);
    const auto primary = primaryEquivalent(command, p);
    QList<PaintKeyEquivalent> out = aliases(command, policy);
    if (!primary)
        return out;
    // Under the command key, redo shows shift-command-Z before command-Y.
    if (command == C::redo && p == M::command)
        out.append(*primary);
    else
        out.prepend(*primary);
    return out;
}

}  // namespace qv::paint
