#include "PaintCore/RibbonState.h"

namespace qv::paint {

std::optional<bool> RibbonState::isOn(PaintCommand command) const
{
    return isOn(command, transparentSelection, showsRulers, showsGridLines, showsStatusBar, snapsToGrid);
}

std::optional<bool> RibbonState::isOn(PaintCommand command, bool transparentSelection, bool showsRulers,
                                      bool showsGridLines, bool showsStatusBar, bool snapsToGrid)
{
    switch (command) {
    case PaintCommand::transparentSelection:
        return transparentSelection;
    case PaintCommand::rulers:
        return showsRulers;
    case PaintCommand::gridLines:
        return showsGridLines;
    case PaintCommand::statusBar:
        return showsStatusBar;
    case PaintCommand::gridSnap:
        return snapsToGrid;
    default:
        return std::nullopt;
    }
}

ShapeFill RibbonState::shapeFill(bool outline, bool fill)
{
    if (outline && fill)
        return ShapeFill::filledWithSecondary;
    if (fill)
        return ShapeFill::interiorOnly;
    return ShapeFill::outline;
}

RibbonState::Pickers RibbonState::pickers(ShapeFill fill)
{
    switch (fill) {
    case ShapeFill::outline:
        return {true, false};
    case ShapeFill::interiorOnly:
        return {false, true};
    case ShapeFill::filledWithSecondary:
        return {true, true};
    }
    return {};
}

}  // namespace qv::paint
