#pragma once

#include <optional>

#include <QStringList>

#include "PaintCore/ImageFormat.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintToolKind.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/PixelSize.h"
#include "PaintCore/RibbonTab.h"

namespace qv::paint {

/// The small decisions of the paint window, canvas and ribbon, as pure functions of plain inputs; the
/// application carries out the answers.
class PaintRules final {
public:
    enum class CloseDecision { now, ask, askBusy };
    enum class BusySaveStep { close, save, stay };
    enum class BusyCloseQuestion { saveOrDiscard, stopOpening };
    enum class DropAction { open, paste, reject };
    enum class PasteSource { file, bitmap, none };
    enum class WindowlessAction { openWindow, forwardToWindow, ignore };
    enum class CollapsedTabClick { closePeek, openPeek };
    enum class SelectionGesturePhase { press, drag };

    /// What a click on a ribbon tab does; only expand and select carry a tab (expand's may be none).
    struct RibbonTabGesture {
        enum class Kind { expand, select, fileMenu, closePeek, openPeek, collapse, none };
        Kind kind = Kind::none;
        std::optional<RibbonTab> tab;

        static RibbonTabGesture expand(std::optional<RibbonTab> selecting) { return {Kind::expand, selecting}; }
        static RibbonTabGesture select(RibbonTab tab) { return {Kind::select, tab}; }
        static RibbonTabGesture of(Kind kind) { return {kind, std::nullopt}; }

        bool operator==(const RibbonTabGesture&) const = default;
    };
    struct TabClickResult {
        RibbonTabGesture action;
        bool expandedByLastClick = false;
        bool operator==(const TabClickResult&) const = default;
    };

    /// Above it (width × height) a whole-image transform counts as large.
    static constexpr qint64 largePixelCount = 4'000'000;
    /// Seconds within which a click on the tab whose peek just closed itself closes rather than reopens.
    static constexpr double peekReopenGrace = 0.5;

    PaintRules() = delete;

    // Document and window.
    static bool isLargeTransform(PixelSize from, std::optional<PixelSize> to);
    static bool canvasAcceptsInput(bool isBusy) { return !isBusy; }
    /// A save leaves the document clean only if nothing changed since it took its snapshot.
    static bool saveLeavesClean(qint64 generationAtSnapshot, qint64 generationNow);
    static CloseDecision termination(bool isDirty, bool isBusy, bool hasAnswered);
    static CloseDecision windowClose(bool isDirty, bool isBusy, bool hasAnswered);
    static BusyCloseQuestion busyCloseQuestion(bool isOpening, bool isDirty);
    static BusySaveStep busySaveStep(bool saveFailedDuringWait, bool isDirty);
    static bool canRedo(bool hasRedo, bool hasPendingAction, bool hasFloatingSelection, bool nextRedoIsFloating);

    // Drop and paste.
    static DropAction dropAction(std::optional<ImageFormat> format, bool isDirty, bool hasFile, bool isBusy);
    /// `types` are the pasteboard's type identifiers, compared exactly; `fileExtensions` those of its files.
    static PasteSource pasteSource(const QStringList& types, const QStringList& fileExtensions);
    /// The grown canvas a paste needs, never smaller than the canvas; none when the paste fits.
    static std::optional<PixelSize> canvasSizeForPaste(PixelSize canvas, const PixelRect& pasted);

    // Commands while editing text or without a window.
    static bool textEditorHandles(PaintCommand command, bool editingText, bool pasteboardHasText);
    static WindowlessAction windowlessAction(PaintCommand command, bool hasWindow);

    // Tools and pointer.
    /// The tool to return to after the eyedropper picked: the previous one, pencil for none or itself.
    static PaintToolKind toolAfterPick(std::optional<PaintToolKind> previous);
    static bool clickOutsideCanvasSamplesScreen(PaintToolKind tool);
    /// The shift constraint: squares for the box tools, horizontal, vertical or 45° for the line.
    static PixelPoint constrained(PixelPoint point, PixelPoint anchor, PaintToolKind tool);
    /// Each coordinate to the nearest multiple of step, halves away from zero; steps below 2 change nothing.
    static PixelPoint snappedToGrid(PixelPoint point, qint64 step);
    static bool snapsToGrid(PaintToolKind tool);
    static bool wantsEveryDragEvent(PaintToolKind tool);
    /// A press inside the selection grabs it unsnapped; marking a new rectangle snaps.
    static PixelPoint selectionPoint(PixelPoint point, qint64 step, SelectionGesturePhase phase,
                                     const std::optional<PixelRect>& selection, bool isMarking);

    // Ribbon tabs.
    /// `sinceClose` is the seconds since the peek of `justClosed` closed itself.
    static CollapsedTabClick collapsedTabClick(RibbonTab clicked, std::optional<RibbonTab> peeked,
                                               std::optional<RibbonTab> justClosed, double sinceClose);
    /// The caller keeps the returned flag and passes it with the next click, so the double click that
    /// expanded the ribbon cannot collapse it again at once. `sinceClose` is infinite when no peek closed.
    static TabClickResult ribbonTabClick(RibbonTab clicked, RibbonTab active, bool isCollapsed, bool isDoubleClick,
                                         std::optional<RibbonTab> peeked, std::optional<RibbonTab> justClosed,
                                         double sinceClose, bool expandedByLastClick);
};

}  // namespace qv::paint
