// Opening, placement and closing of the preview panel.

#include "DockPreview/DockPanelPlacement.h"
#include "DockPreview/DockPreviewModule.h"

namespace qv::dockpreview {

void DockPreviewModule::attemptOpen()
{
    if (!m_pendingOpen)
        return;
    const windowkit::DockIcon wanted = *m_pendingOpen;
    disarmTimer();
    const std::optional<windowkit::DockSnapshot> snapshot = m_dockReader.snapshot();
    if (!isUsable(snapshot)) {
        // Eight waits, then the ninth unusable reading gives up.
        if (++m_revealRetries <= maxRevealRetries) {
            armTimer(revealStep, TimerPurpose::reveal);
            return;
        }
        m_pendingOpen.reset();
        m_machine = DockHoverMachine();
        closePanel();
        Q_EMIT gaveUp();
        return;
    }
    m_lastSnapshot = snapshot;
    m_lastUnusableReadAt.reset();
    m_pendingOpen.reset();
    m_revealRetries = 0;
    // The icon may have moved while the Dock slid in, or the pointer left it: find the wanted item again.
    windowkit::DockIcon chosen = wanted;
    const auto under = windowkit::DockReader::iconAt(m_callbacks.pointerLocation(), *snapshot);
    if (under && isSameDockItem(*under, wanted)) {
        chosen = *under;
    } else {
        for (const windowkit::DockIcon& icon : snapshot->icons()) {
            if (isSameDockItem(icon, wanted)) {
                chosen = icon;
                break;
            }
        }
    }
    present(chosen, *snapshot);
}

QRectF DockPreviewModule::frameFor(const windowkit::DockIcon& icon, const QList<ui::ThumbnailCell>& cells,
                                   const windowkit::DockSnapshot& snapshot) const
{
    const QSizeF size = m_panel->sizeFor(cells, snapshot.screen().width());
    const std::optional<double> magnified =
        m_callbacks.dockMagnification ? m_callbacks.dockMagnification() : std::nullopt;
    return DockPanelPlacement::frame(icon, size, snapshot, DockPanelPlacement::gap(snapshot, magnified),
                                     DockPanelPlacement::maxPanelHeight(snapshot));
}

void DockPreviewModule::present(const windowkit::DockIcon& icon, const windowkit::DockSnapshot& snapshot)
{
    const QList<windowkit::RegisteredWindow> windows = eligibleWindows(icon);
    if (windows.isEmpty()) {
        m_refusedIcon = icon;
        m_machine = DockHoverMachine();
        closePanel();
        Q_EMIT refused(icon);
        return;
    }
    m_currentWindows = windows;
    m_thumbnailImages.clear();
    m_requestedThumbnailIDs.clear();
    m_cellFacts.forgetWindows();
    const QList<ui::ThumbnailCell> cellList = cells(windows, {});
    if (!m_panel && m_callbacks.panelFactory)
        m_panel = m_callbacks.panelFactory();
    if (!m_panel)
        return;
    m_panel->setCellSize(m_preferences.cellSize());
    m_panel->setThumbnailActions(m_preferences.thumbnailActions);
    QPointer<DockPreviewModule> self(this);
    m_panel->setOnClick([self](qsizetype index) {
        if (self)
            self->clicked(index);
    });
    m_panel->setOnAction([self](ui::ThumbnailAction action, qsizetype index) {
        if (self)
            self->perform(action, index);
    });
    const QRectF frame = frameFor(icon, cellList, snapshot);
    // The same application shown again keeps its place in a long list; another one starts at the top.
    if (!m_positionedIcon || !isSameDockItem(*m_positionedIcon, icon))
        m_panel->scrollToTop();
    m_positionedIcon = icon;
    // Escape is watched from before the panel can be seen: the listener selects the keys on its own thread, and
    // asked first, that selection is on its way while the panel maps, not after.
    installPanelMonitors();
    m_panel->showCells(cellList, frame);
    Q_EMIT presented(icon, frame, cellList);
    captureThumbnails(windows, true);
}

void DockPreviewModule::reposition(const windowkit::DockIcon& icon)
{
    if (!m_panel || !m_panel->isPanelVisible() || !m_lastSnapshot)
        return;
    const QList<ui::ThumbnailCell> cellList = cells(m_currentWindows, m_thumbnailImages);
    const QRectF frame = frameFor(icon, cellList, *m_lastSnapshot);
    m_positionedIcon = icon;
    m_panel->showCells(cellList, frame);
    Q_EMIT redrawn(cellList, true);
}

void DockPreviewModule::redraw(const QList<ui::ThumbnailCell>& cellList)
{
    if (!m_panel)
        return;
    const std::optional<windowkit::DockIcon> icon = m_positionedIcon ? m_positionedIcon : m_machine.currentIcon();
    if (m_panel->isPanelVisible() && m_lastSnapshot && icon) {
        const QRectF frame = frameFor(*icon, cellList, *m_lastSnapshot);
        const QRectF now = m_panel->frameOnScreen();
        if (frame.width() != now.width() || frame.height() != now.height()) {
            m_positionedIcon = icon;
            m_panel->showCells(cellList, frame);
            Q_EMIT redrawn(cellList, true);
            return;
        }
    }
    m_panel->renderCells(cellList);
    Q_EMIT redrawn(cellList, false);
}

void DockPreviewModule::closePanel()
{
    removePanelMonitors();
    disarmTimer();
    m_pendingOpen.reset();
    m_revealRetries = 0;
    m_positionedIcon.reset();
    ++m_thumbnailGeneration;
    if (m_captureRun)
        m_captureRun->cancelled = true;
    m_captureRun.reset();
    // A refresh of the provider's table already running is left to finish.
    m_reenumeration.reset();
    m_currentWindows.clear();
    m_thumbnailImages.clear();
    m_requestedThumbnailIDs.clear();
    const bool wasVisible = m_panel && m_panel->isPanelVisible();
    if (m_panel)
        m_panel->hidePanel();
    if (wasVisible)
        Q_EMIT panelClosed();
}

void DockPreviewModule::dismiss()
{
    m_machine = DockHoverMachine();
    closePanel();
}

}  // namespace qv::dockpreview
