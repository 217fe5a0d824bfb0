#include "ExplorerApp/CommandMenuKeys.h"

#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/MenuKeys.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;

namespace {

constexpr char16_t kForwardDelete = 0xF728;
constexpr char16_t kUp = 0xF700;
constexpr char16_t kDown = 0xF701;
constexpr char16_t kLeft = 0xF702;
constexpr char16_t kRight = 0xF703;
constexpr char16_t kF1 = 0xF704;

}  // namespace

CommandMenuKeys CommandMenuKeys::defaultKeys()
{
    return {RerurPreferences{}.shortcutPolicy(QStringLiteral("explorer"))};
}

const QSet<CommandID>& CommandMenuKeys::withoutMenuKeyEquivalent()
{
    static const QSet<CommandID> ids{CommandID::rename};
    return ids;
}

std::optional<CommandMenuKeys::Equivalent> CommandMenuKeys::equivalent(
    const explorer::CommandShortcut::Binding& binding)
{
    const auto special = [&](char16_t c) { return Equivalent{QString(QChar(c)), binding.modifiers}; };
    switch (binding.key) {
    case KeyCode::equal: return Equivalent{QStringLiteral("+"), binding.modifiers};
    case KeyCode::enter: return special(u'\r');
    case KeyCode::forwardDelete: return special(kForwardDelete);
    case KeyCode::up: return special(kUp);
    case KeyCode::down: return special(kDown);
    case KeyCode::left: return special(kLeft);
    case KeyCode::right: return special(kRight);
    case KeyCode::f1: return special(kF1);
    case KeyCode::f2: return special(kF1 + 1);
    case KeyCode::f3: return special(kF1 + 2);
    case KeyCode::f4: return special(kF1 + 3);
    case KeyCode::f5: return special(kF1 + 4);
    default: break;
    }
    const QString name = displayName(binding.key);
    if (name.size() != 1 || name[0].unicode() >= 0x80 || name[0].isSpace())
        return std::nullopt;
    return Equivalent{name.toLower(), binding.modifiers};
}

QList<CommandMenuKeys::Equivalent> CommandMenuKeys::equivalents(CommandID id) const
{
    QList<Equivalent> result;
    if (withoutMenuKeyEquivalent().contains(id))
        return result;
    for (const explorer::CommandShortcut::Binding& binding : CommandCatalog::bindings(id, policy))
        if (const std::optional<Equivalent> e = equivalent(binding))
            result << *e;
    return result;
}

QList<QKeySequence> CommandMenuKeys::keySequences(CommandID id) const
{
    QList<QKeySequence> sequences;
    const auto add = [&](const QKeySequence& s) {
        if (!s.isEmpty() && !sequences.contains(s))
            sequences << s;
    };
    if (withoutMenuKeyEquivalent().contains(id))
        return sequences;
    for (const explorer::CommandShortcut::Binding& binding : CommandCatalog::bindings(id, policy)) {
        const std::optional<Equivalent> e = equivalent(binding);
        if (!e)
            continue;
        add(ExplorerMenuKeys::keySequence(*e));
        // "+" is how the equal key reads in a menu; the key itself is what the user presses.
        if (binding.key == KeyCode::equal)
            add(MenuKeys::keySequence(binding.modifiers, Qt::Key_Equal));
    }
    return sequences;
}

namespace ExplorerMenuKeys {

QKeySequence keySequence(const CommandMenuKeys::Equivalent& equivalent)
{
    if (equivalent.key.size() == 1) {
        const char16_t c = equivalent.key[0].unicode();
        if (c == kForwardDelete)
            return MenuKeys::keySequence(equivalent.modifiers, Qt::Key_Delete);
        if (c == u'\r')
            return MenuKeys::keySequence(equivalent.modifiers, Qt::Key_Return);
        if (c == u'+')
            return MenuKeys::keySequence(equivalent.modifiers, Qt::Key_Plus);
        if (c >= kUp && c <= kRight) {
            static constexpr Qt::Key arrows[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
            return MenuKeys::keySequence(equivalent.modifiers, arrows[c - kUp]);
        }
        if (c >= kF1 && c <= kF1 + 4)
            return MenuKeys::keySequence(equivalent.modifiers, Qt::Key(Qt::Key_F1 + (c - kF1)));
    }
    return MenuKeys::keySequence(equivalent.modifiers, equivalent.key);
}

}  // namespace ExplorerMenuKeys

}  // namespace qv::explorerapp
