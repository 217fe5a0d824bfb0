#include "PaintCore/PaintRules.h"

#include <algorithm>
#include <cmath>

#include "PaintCore/Saturating.h"

namespace qv::paint {

using C = PaintCommand;
using T = PaintToolKind;

namespace {

/// width × height compared without overflow; negative sides count as no area.
bool exceeds(PixelSize size, qint64 limit)
{
    if (size.width <= 0 || size.height <= 0)
        return false;
    return size.width > limit / size.height || size.width * size.height > limit;
}

qint64 signedBy(qint64 magnitude, qint64 delta)
{
    return delta < 0 ? -magnitude : magnitude;
}

PixelPoint diagonal(PixelPoint anchor, qint64 dx, qint64 dy)
{
    const qint64 m = std::max(std::abs(dx), std::abs(dy));
    return {anchor.x + signedBy(m, dx), anchor.y + signedBy(m, dy)};
}

}  // namespace

bool PaintRules::isLargeTransform(PixelSize from, std::optional<PixelSize> to)
{
    return exceeds(from, largePixelCount) || (to && exceeds(*to, largePixelCount));
}

bool PaintRules::saveLeavesClean(qint64 generationAtSnapshot, qint64 generationNow)
{
    return generationAtSnapshot == generationNow;
}

PaintRules::CloseDecision PaintRules::termination(bool isDirty, bool isBusy, bool hasAnswered)
{
    if (hasAnswered)
        return CloseDecision::now;
    if (isBusy)
        return CloseDecision::askBusy;
    return isDirty ? CloseDecision::ask : CloseDecision::now;
}

PaintRules::CloseDecision PaintRules::windowClose(bool isDirty, bool isBusy, bool hasAnswered)
{
    return termination(isDirty, isBusy, hasAnswered);
}

PaintRules::BusyCloseQuestion PaintRules::busyCloseQuestion(bool isOpening, bool /*isDirty*/)
{
    return isOpening ? BusyCloseQuestion::stopOpening : BusyCloseQuestion::saveOrDiscard;
}

PaintRules::BusySaveStep PaintRules::busySaveStep(bool saveFailedDuringWait, bool isDirty)
{
    if (saveFailedDuringWait)
        return BusySaveStep::stay;
    return isDirty ? BusySaveStep::save : BusySaveStep::close;
}

bool PaintRules::canRedo(bool hasRedo, bool hasPendingAction, bool hasFloatingSelection, bool nextRedoIsFloating)
{
    return hasRedo && !hasPendingAction && (!hasFloatingSelection || nextRedoIsFloating);
}

PaintRules::DropAction PaintRules::dropAction(std::optional<ImageFormat> format, bool isDirty, bool hasFile,
                                              bool isBusy)
{
    if (!format || isBusy)
        return DropAction::reject;
    return (isDirty || hasFile) ? DropAction::paste : DropAction::open;
}

PaintRules::PasteSource PaintRules::pasteSource(const QStringList& types, const QStringList& fileExtensions)
{
    if (types.contains(QStringLiteral("public.file-url"))) {
        const bool anImage = std::any_of(fileExtensions.begin(), fileExtensions.end(),
                                         [](const QString& e) { return imageFormatForExtension(e).has_value(); });
        return anImage ? PasteSource::file : PasteSource::none;
    }
    if (types.contains(QStringLiteral("public.png")) || types.contains(QStringLiteral("public.tiff")))
        return PasteSource::bitmap;
    return PasteSource::none;
}

std::optional<PixelSize> PaintRules::canvasSizeForPaste(PixelSize canvas, const PixelRect& pasted)
{
    // Saturating so that a stray huge rectangle cannot overflow; the image limits are applied by the caller.
    const qint64 right = saturatingInt(double(pasted.x) + double(pasted.width));
    const qint64 bottom = saturatingInt(double(pasted.y) + double(pasted.height));
    if (canvas.width >= right && canvas.height >= bottom)
        return std::nullopt;
    return PixelSize{std::max(canvas.width, right), std::max(canvas.height, bottom)};
}

bool PaintRules::textEditorHandles(PaintCommand command, bool editingText, bool pasteboardHasText)
{
    if (!editingText)
        return false;
    switch (command) {
    case C::undo:
    case C::redo:
    case C::cut:
    case C::copy:
    case C::selectAll:
        return true;
    case C::paste:
        return pasteboardHasText;
    default:
        return false;
    }
}

PaintRules::WindowlessAction PaintRules::windowlessAction(PaintCommand command, bool hasWindow)
{
    if (hasWindow)
        return WindowlessAction::forwardToWindow;
    if (command == C::newDocument || command == C::open)
        return WindowlessAction::openWindow;
    return WindowlessAction::ignore;
}

PaintToolKind PaintRules::toolAfterPick(std::optional<PaintToolKind> previous)
{
    if (!previous || *previous == T::eyedropper)
        return T::pencil;
    return *previous;
}

bool PaintRules::clickOutsideCanvasSamplesScreen(PaintToolKind tool)
{
    return tool == T::eyedropper;
}

PixelPoint PaintRules::constrained(PixelPoint point, PixelPoint anchor, PaintToolKind tool)
{
    const qint64 dx = point.x - anchor.x;
    const qint64 dy = point.y - anchor.y;
    switch (tool) {
    case T::rectSelect:
    case T::rectangle:
    case T::ellipse:
    case T::shape:
        return diagonal(anchor, dx, dy);
    case T::line: {
        // |a| > 2|b| written as |a| - |b| > |b|, which cannot overflow for canvas coordinates.
        const qint64 ax = std::abs(dx), ay = std::abs(dy);
        if (ax - ay > ay)
            return {point.x, anchor.y};
        if (ay - ax > ax)
            return {anchor.x, point.y};
        return diagonal(anchor, dx, dy);
    }
    default:
        return point;
    }
}

PixelPoint PaintRules::snappedToGrid(PixelPoint point, qint64 step)
{
    if (step < 2)
        return point;
    const double s = double(step);
    return {saturatingInt(s * std::round(double(point.x) / s)), saturatingInt(s * std::round(double(point.y) / s))};
}

bool PaintRules::snapsToGrid(PaintToolKind tool)
{
    switch (tool) {
    case T::rectSelect:
    case T::text:
    case T::line:
    case T::curve:
    case T::rectangle:
    case T::ellipse:
    case T::polygon:
    case T::shape:
        return true;
    default:
        return false;
    }
}

bool PaintRules::wantsEveryDragEvent(PaintToolKind tool)
{
    return tool == T::eraser || tool == T::pencil || tool == T::brush || tool == T::texturedBrush;
}

PixelPoint PaintRules::selectionPoint(PixelPoint point, qint64 step, SelectionGesturePhase phase,
                                      const std::optional<PixelRect>& selection, bool isMarking)
{
    if (phase == SelectionGesturePhase::press) {
        if (selection && selection->width > 0 && selection->height > 0 && point.x >= selection->x
            && point.x - selection->x < selection->width && point.y >= selection->y
            && point.y - selection->y < selection->height)
            return point;
        isMarking = true;
    }
    if (!isMarking || step < 2)
        return point;
    return snappedToGrid(point, step);
}

PaintRules::CollapsedTabClick PaintRules::collapsedTabClick(RibbonTab clicked, std::optional<RibbonTab> peeked,
                                                            std::optional<RibbonTab> justClosed, double sinceClose)
{
    if (peeked)
        return *peeked == clicked ? CollapsedTabClick::closePeek : CollapsedTabClick::openPeek;
    // A NaN interval fails the comparison and opens.
    if (justClosed == clicked && sinceClose < peekReopenGrace)
        return CollapsedTabClick::closePeek;
    return CollapsedTabClick::openPeek;
}

PaintRules::TabClickResult PaintRules::ribbonTabClick(RibbonTab clicked, RibbonTab active, bool isCollapsed,
                                                      bool isDoubleClick, std::optional<RibbonTab> peeked,
                                                      std::optional<RibbonTab> justClosed, double sinceClose,
                                                      bool expandedByLastClick)
{
    using K = RibbonTabGesture::Kind;
    if (clicked == RibbonTab::file)
        return {RibbonTabGesture::of(K::fileMenu), expandedByLastClick};
    if (!isCollapsed) {
        if (clicked != active)
            return {RibbonTabGesture::select(clicked), false};
        if (isDoubleClick && !expandedByLastClick)
            return {RibbonTabGesture::of(K::collapse), false};
        return {RibbonTabGesture::of(K::none), false};
    }
    if (isDoubleClick)
        return {RibbonTabGesture::expand(clicked == active ? std::nullopt : std::optional(clicked)), true};
    const auto answer = collapsedTabClick(clicked, peeked, justClosed, sinceClose);
    return {RibbonTabGesture::of(answer == CollapsedTabClick::closePeek ? K::closePeek : K::openPeek),
            expandedByLastClick};
}

}  // namespace qv::paint
