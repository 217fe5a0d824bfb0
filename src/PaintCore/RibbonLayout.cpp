#include "PaintCore/RibbonLayout.h"

#include <algorithm>
#include <cmath>

#include "PaintCore/ColorEditorModel.h"

namespace qv::paint {

using C = PaintCommand;
using I = RibbonItem;
using Menu = QList<std::optional<PaintCommand>>;

namespace {
constexpr std::optional<PaintCommand> separator = std::nullopt;
}

QList<RibbonGroup> RibbonLayout::groups(RibbonTab tab)
{
    switch (tab) {
    case RibbonTab::file:
        return {};
    case RibbonTab::home:
        return {
            {QStringLiteral("paint.ribbon.group.clipboard"),
             {I::splitButton(C::paste, Menu{C::paste, C::pasteFrom}), I::button(C::cut), I::button(C::copy)}},
            {QStringLiteral("paint.ribbon.group.image"),
             {I::splitButton(C::selectRectangle,
                             Menu{C::selectRectangle, C::selectFreeform, separator, C::selectAll, C::invertSelection,
                                  C::deleteSelection, separator, C::transparentSelection}),
              I::button(C::crop), I::button(C::resize),
              I::menuButton(
                  QStringLiteral("paint.ribbon.rotate"),
                  Menu{C::rotateRight, C::rotateLeft, C::rotate180, separator, C::flipVertical, C::flipHorizontal})}},
            {QStringLiteral("paint.ribbon.group.tools"),
             {I::toolPicker({PaintToolKind::pencil, PaintToolKind::fill, PaintToolKind::text, PaintToolKind::eraser,
                             PaintToolKind::eyedropper, PaintToolKind::magnifier})}},
            {QStringLiteral("paint.ribbon.group.brushes"), {I::galleryOf(RibbonGallery::brushes)}},
            {QStringLiteral("paint.ribbon.group.shapes"),
             {I::galleryOf(RibbonGallery::shapes), I::of(I::Kind::outlinePicker), I::of(I::Kind::fillPicker)}},
            {QStringLiteral("paint.ribbon.group.size"), {I::of(I::Kind::sizePicker)}},
            {QStringLiteral("paint.ribbon.group.colors"), {I::of(I::Kind::colors)}},
        };
    case RibbonTab::view:
        return {
            {QStringLiteral("paint.ribbon.group.zoom"),
             {I::button(C::zoomIn), I::button(C::zoomOut), I::button(C::zoomNormal), I::button(C::zoomFit)}},
            {QStringLiteral("paint.ribbon.group.showHide"),
             {I::button(C::rulers), I::button(C::gridLines), I::button(C::gridSnap), I::button(C::statusBar),
              I::of(I::Kind::gridSpacing)}},
            {QStringLiteral("paint.ribbon.group.display"), {I::button(C::fullScreen)}},
        };
    }
    return {};
}

const QList<std::optional<PaintCommand>>& RibbonLayout::fileMenu()
{
    static const Menu menu{C::newDocument, C::open,  C::openRecent, C::importFile,      separator, C::save, C::saveAs,
                           separator,      C::print, separator,     C::imageProperties, separator, C::quit};
    return menu;
}

const QList<PaintCommand>& RibbonLayout::printMenu()
{
    static const QList<PaintCommand> menu{C::print, C::pageSetup, C::printPreview};
    return menu;
}

QList<PaintCommand> RibbonLayout::saveAsFormats(ImageEncoders encoders)
{
    QList<PaintCommand> formats{C::saveAsPNG, C::saveAsJPEG, C::saveAsBMP};
    if (encoders.gif)
        formats.append(C::saveAsGIF);
    return formats;
}

const QList<qint64>& RibbonLayout::thicknesses()
{
    static const QList<qint64> list{1, 2, 3, 4, 5, 6, 8, 10, 12, 16};
    return list;
}

QList<qint64> RibbonLayout::thicknesses(PaintToolKind tool)
{
    if (tool == PaintToolKind::pencil)
        return {1, 2, 3, 4};
    return thicknesses();
}

RibbonLayout::IntRange RibbonLayout::thicknessRange()
{
    return {1, 100};
}

RibbonLayout::IntRange RibbonLayout::thicknessRange(PaintToolKind tool)
{
    if (tool == PaintToolKind::pencil)
        return {1, 4};
    return thicknessRange();
}

QList<BrushTip> RibbonLayout::brushTips()
{
    const auto all = allCases<BrushTip>();
    return {all.begin(), all.end()};
}

const QList<RGBA>& RibbonLayout::paletteColors()
{
    static const QList<RGBA> colors(ColorEditorModel::basicColors().begin(), ColorEditorModel::basicColors().end());
    return colors;
}

QList<ShapeKind> RibbonLayout::galleryShapes()
{
    const auto all = allCases<ShapeKind>();
    return {all.begin(), all.end()};
}

int RibbonLayout::galleryColumns()
{
    const auto count = int(galleryShapes().size());
    return (count + galleryRows - 1) / galleryRows;
}

bool RibbonLayout::galleryHasOverflow()
{
    return galleryColumns() * galleryRows < int(galleryShapes().size());
}

QList<BrushKind> RibbonLayout::galleryBrushes()
{
    QList<BrushKind> kinds;
    for (BrushKind kind : allCases<BrushKind>())
        if (isAvailable(kind))
            kinds.append(kind);
    return kinds;
}

std::optional<double> RibbonLayout::fittedSymbolPointSize(Extent measured, double box, double pointSize)
{
    const double m = std::max(measured.width, measured.height);
    // Written so that NaN anywhere keeps the point size.
    if (!(box < m) || !(m > 0) || !(pointSize > 1))
        return std::nullopt;
    const double s = std::floor(2 * box * pointSize / m) * 0.5;
    return std::max(std::min(s, pointSize - 0.5), 1.0);
}

}  // namespace qv::paint
