#include "PaintCore/PaintCommand.h"

#include "PaintCore/PaintCommandState.h"

namespace qv::paint {

using C = PaintCommand;

QString titleKey(PaintCommand command)
{
    return QStringLiteral("paint.command.") + rawString(command);
}

std::optional<QString> symbolName(PaintCommand command)
{
    switch (command) {
    case C::newDocument:
        return QStringLiteral("doc");
    case C::open:
        return QStringLiteral("folder");
    case C::save:
        return QStringLiteral("square.and.arrow.down");
    case C::saveAs:
        return QStringLiteral("square.and.arrow.down.on.square");
    case C::saveAsPNG:
        return QStringLiteral("square.and.arrow.down.on.square");
    case C::saveAsJPEG:
        return QStringLiteral("square.and.arrow.down.on.square");
    case C::saveAsBMP:
        return QStringLiteral("square.and.arrow.down.on.square");
    case C::saveAsGIF:
        return QStringLiteral("square.and.arrow.down.on.square");
    case C::openRecent:
        return QStringLiteral("clock");
    case C::clearRecentFiles:
        return QStringLiteral("trash");
    case C::importFile:
        return QStringLiteral("square.and.arrow.down");
    case C::print:
        return QStringLiteral("printer");
    case C::pageSetup:
        return QStringLiteral("doc.badge.gearshape");
    case C::printPreview:
        return QStringLiteral("printer");
    case C::imageProperties:
        return QStringLiteral("info.circle");
    case C::quit:
        return QStringLiteral("power");
    case C::undo:
        return QStringLiteral("arrow.uturn.backward");
    case C::redo:
        return QStringLiteral("arrow.uturn.forward");
    case C::editColors:
        return QStringLiteral("paintpalette");
    case C::pickScreenColor:
        return QStringLiteral("eyedropper");
    case C::paste:
        return QStringLiteral("doc.on.clipboard");
    case C::pasteFrom:
        return QStringLiteral("doc.on.clipboard");
    case C::cut:
        return QStringLiteral("scissors");
    case C::copy:
        return QStringLiteral("doc.on.doc");
    case C::selectRectangle:
        return QStringLiteral("rectangle.dashed");
    case C::selectFreeform:
        return QStringLiteral("lasso");
    case C::selectAll:
        return QStringLiteral("rectangle.dashed.badge.record");
    case C::invertSelection:
        return QStringLiteral("rectangle.on.rectangle.slash");
    case C::deleteSelection:
        return QStringLiteral("xmark.rectangle");
    case C::transparentSelection:
        return std::nullopt;
    case C::crop:
        return QStringLiteral("crop");
    case C::resize:
        return QStringLiteral("arrow.up.left.and.arrow.down.right");
    case C::resizeCanvas:
        return QStringLiteral("arrow.down.right.and.arrow.up.left.square");
    case C::rotateRight:
        return QStringLiteral("rotate.right");
    case C::rotateLeft:
        return QStringLiteral("rotate.left");
    case C::rotate180:
        return QStringLiteral("arrow.2.squarepath");
    case C::flipVertical:
        return QStringLiteral("arrow.up.and.down.righttriangle.up.righttriangle.down");
    case C::flipHorizontal:
        return QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right");
    case C::zoomIn:
        return QStringLiteral("plus.magnifyingglass");
    case C::zoomOut:
        return QStringLiteral("minus.magnifyingglass");
    case C::zoomNormal:
        return QStringLiteral("1.magnifyingglass");
    case C::rulers:
        return QStringLiteral("ruler");
    case C::gridLines:
        return QStringLiteral("grid");
    case C::statusBar:
        return QStringLiteral("rectangle.split.1x2");
    case C::fullScreen:
        return QStringLiteral("arrow.up.left.and.arrow.down.right.square");
    case C::zoomFit:
        return QStringLiteral("arrow.down.right.and.arrow.up.left");
    case C::gridSnap:
        return QStringLiteral("dot.squareshape.split.2x2");
    }
    return std::nullopt;
}

bool isToggle(PaintCommand command)
{
    switch (command) {
    case C::transparentSelection:
    case C::rulers:
    case C::gridLines:
    case C::statusBar:
    case C::gridSnap:
        return true;
    default:
        return false;
    }
}

bool isEnabled(PaintCommand command, const PaintCommandState& state)
{
    const bool needsEncoders = command == C::saveAsGIF && !state.isBusy;
    return isEnabled(command, state, needsEncoders ? ImageEncoders::system() : ImageEncoders{});
}

bool isEnabled(PaintCommand command, const PaintCommandState& state, ImageEncoders encoders)
{
    if (state.isBusy)
        return command == C::quit;
    switch (command) {
    case C::saveAsGIF:
        return encoders.gif;
    case C::clearRecentFiles:
        return state.hasRecentFiles;
    case C::undo:
        return state.canUndo;
    case C::redo:
        return state.canRedo;
    case C::paste:
        return state.hasPasteboardImage;
    case C::cut:
    case C::copy:
    case C::invertSelection:
    case C::deleteSelection:
    case C::crop:
        return state.hasSelection;
    case C::zoomIn:
        return state.zoom.next() != state.zoom;
    case C::zoomOut:
        return state.zoom.previous() != state.zoom;
    default:
        return true;
    }
}

}  // namespace qv::paint
