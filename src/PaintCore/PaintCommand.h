#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

#include "PaintCore/ImageEncoders.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

struct PaintCommandState;

/// Every command of the paint program, named alike by the menu bar, the ribbon, the quick access bar, the
/// canvas context menu and the shortcuts. The raw value is the case name.
enum class PaintCommand {
    newDocument,
    open,
    save,
    saveAs,
    saveAsPNG,
    saveAsJPEG,
    saveAsBMP,
    saveAsGIF,
    openRecent,
    clearRecentFiles,
    importFile,
    print,
    pageSetup,
    printPreview,
    imageProperties,
    quit,
    undo,
    redo,
    editColors,
    pickScreenColor,
    paste,
    pasteFrom,
    cut,
    copy,
    selectRectangle,
    selectFreeform,
    selectAll,
    invertSelection,
    deleteSelection,
    transparentSelection,
    crop,
    resize,
    resizeCanvas,
    rotateRight,
    rotateLeft,
    rotate180,
    flipVertical,
    flipHorizontal,
    zoomIn,
    zoomOut,
    zoomNormal,
    rulers,
    gridLines,
    statusBar,
    fullScreen,
    zoomFit,
    gridSnap,
};

/// "paint.command." followed by the raw value.
QString titleKey(PaintCommand command);
/// The platform symbol shown beside the command; none for transparentSelection, whose glyph the program draws.
std::optional<QString> symbolName(PaintCommand command);
/// Shown as a check box: transparentSelection, rulers, gridLines, statusBar and gridSnap.
bool isToggle(PaintCommand command);
/// Whether the command can run now. While busy only quit can; saveAsGIF needs a GIF encoder.
bool isEnabled(PaintCommand command, const PaintCommandState& state, ImageEncoders encoders);
/// The same with the system's encoders, asked for saveAsGIF alone: asking loads image plugins and the HEIF library,
/// which no other command's state needs.
bool isEnabled(PaintCommand command, const PaintCommandState& state);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::PaintCommand> {
    using C = qv::paint::PaintCommand;
    static constexpr std::array<EnumEntry<C, std::string_view>, 47> entries{{
        {C::newDocument, "newDocument"},
        {C::open, "open"},
        {C::save, "save"},
        {C::saveAs, "saveAs"},
        {C::saveAsPNG, "saveAsPNG"},
        {C::saveAsJPEG, "saveAsJPEG"},
        {C::saveAsBMP, "saveAsBMP"},
        {C::saveAsGIF, "saveAsGIF"},
        {C::openRecent, "openRecent"},
        {C::clearRecentFiles, "clearRecentFiles"},
        {C::importFile, "importFile"},
        {C::print, "print"},
        {C::pageSetup, "pageSetup"},
        {C::printPreview, "printPreview"},
        {C::imageProperties, "imageProperties"},
        {C::quit, "quit"},
        {C::undo, "undo"},
        {C::redo, "redo"},
        {C::editColors, "editColors"},
        {C::pickScreenColor, "pickScreenColor"},
        {C::paste, "paste"},
        {C::pasteFrom, "pasteFrom"},
        {C::cut, "cut"},
        {C::copy, "copy"},
        {C::selectRectangle, "selectRectangle"},
        {C::selectFreeform, "selectFreeform"},
        {C::selectAll, "selectAll"},
        {C::invertSelection, "invertSelection"},
        {C::deleteSelection, "deleteSelection"},
        {C::transparentSelection, "transparentSelection"},
        {C::crop, "crop"},
        {C::resize, "resize"},
        {C::resizeCanvas, "resizeCanvas"},
        {C::rotateRight, "rotateRight"},
        {C::rotateLeft, "rotateLeft"},
        {C::rotate180, "rotate180"},
        {C::flipVertical, "flipVertical"},
        {C::flipHorizontal, "flipHorizontal"},
        {C::zoomIn, "zoomIn"},
        {C::zoomOut, "zoomOut"},
        {C::zoomNormal, "zoomNormal"},
        {C::rulers, "rulers"},
        {C::gridLines, "gridLines"},
        {C::statusBar, "statusBar"},
        {C::fullScreen, "fullScreen"},
        {C::zoomFit, "zoomFit"},
        {C::gridSnap, "gridSnap"},
    }};
};
