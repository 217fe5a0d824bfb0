#include "PaintCore/PaintContextMenu.h"

#include "PaintCore/PaintCommandState.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

using C = PaintCommand;

QList<PaintContextMenu::Item> PaintContextMenu::items(const PaintCommandState& state, ImageEncoders encoders)
{
    QList<Item> templ;
    if (!state.hasSelection) {
        templ = {Entry{C::paste}, Entry{C::selectAll}, Separator{}, Entry{C::imageProperties}};
    } else {
        templ = {Entry{C::cut},
                 Entry{C::copy},
                 Entry{C::paste},
                 Separator{},
                 Entry{C::crop},
                 Entry{C::invertSelection},
                 Entry{C::deleteSelection},
                 Separator{},
                 Entry{C::resize},
                 Submenu{QStringLiteral("paint.ribbon.rotate"), {C::rotateRight, C::rotateLeft, C::rotate180}},
                 Submenu{QStringLiteral("paint.context.flip"), {C::flipVertical, C::flipHorizontal}}};
    }
    const auto enabled = [&](PaintCommand c) { return isEnabled(c, state, encoders); };
    QList<Item> result;
    for (const Item& item : templ) {
        std::visit(overloaded{
                       [&](const Entry& e) {
                           if (enabled(e.command))
                               result.append(e);
                       },
                       [&](const Submenu& s) {
                           Submenu kept{s.titleKey, {}};
                           for (PaintCommand c : s.commands)
                               if (enabled(c))
                                   kept.commands.append(c);
                           if (!kept.commands.isEmpty())
                               result.append(kept);
                       },
                       [&](const Separator& s) {
                           if (!result.isEmpty() && !std::holds_alternative<Separator>(result.last()))
                               result.append(s);
                       },
                   },
                   item);
    }
    if (!result.isEmpty() && std::holds_alternative<Separator>(result.last()))
        result.removeLast();
    return result;
}

QList<PaintCommand> PaintContextMenu::commands(const PaintCommandState& state, ImageEncoders encoders)
{
    QList<PaintCommand> out;
    for (const Item& item : items(state, encoders)) {
        if (const auto* e = std::get_if<Entry>(&item))
            out.append(e->command);
        else if (const auto* s = std::get_if<Submenu>(&item))
            out.append(s->commands);
    }
    return out;
}

QString PaintContextMenu::titleKey(PaintCommand command)
{
    if (command == C::resize)
        return QStringLiteral("paint.context.resize");
    return qv::paint::titleKey(command);
}

bool PaintContextMenu::opensOnRightClick(PaintToolKind tool, bool overSelection)
{
    return isSelection(tool) || overSelection;
}

}  // namespace qv::paint
