// Which windows the preview lists, keeping the list current, and clicks and hover actions on them.

#include "DockPreview/DockPreviewModule.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"

namespace qv::dockpreview {

QList<windowkit::RegisteredWindow> DockPreviewModule::eligibleWindows(const windowkit::DockIcon& icon)
{
    if (!icon.bundleID || icon.bundleID->isEmpty())
        return {};
    if (!m_callbacks.isAppRunning || !m_callbacks.isAppRunning(*icon.bundleID))
        return {};
    m_registry.reseedIfNeeded();
    QList<windowkit::RegisteredWindow> listed;
    for (const windowkit::RegisteredWindow& window :
         windowkit::RegisteredWindow::withoutAuxiliaryBands(m_registry.windowsByRecentUse())) {
        if (window.appBundleID != *icon.bundleID)
            continue;
        if (window.isMinimized && !m_preferences.includesMinimized)
            continue;
        if (!window.hasStandardWindowSubrole())
            continue;
        listed.append(window);
    }
    return listed;
}

std::optional<QString> DockPreviewModule::bundleIDOfPID(qint32 pid) const
{
    for (const windowkit::RegisteredWindow& window : m_registry.windowsByRecentUse())
        if (window.handle.ownerPID == pid && !window.appBundleID.isEmpty())
            return window.appBundleID;
    return std::nullopt;
}

void DockPreviewModule::windowsChanged(const windowkit::WindowEvent& event)
{
    if (m_refusedIcon) {
        using namespace windowkit::windowevent;
        const std::optional<QString> bundle =
            std::visit(overloaded{
                           [](const Created& e) { return e.info.bundleID; },
                           [this](const AppLaunched& e) { return e.bundleID ? e.bundleID : bundleIDOfPID(e.pid); },
                           [this](const AppTerminated& e) { return bundleIDOfPID(e.pid); },
                           [this](const AppHidden& e) { return bundleIDOfPID(e.pid); },
                           [this](const AppUnhidden& e) { return bundleIDOfPID(e.pid); },
                           [](const SpaceChanged&) { return std::optional<QString>(); },
                           [](const ScreensChanged&) { return std::optional<QString>(); },
                           [this](const auto& e) { return bundleIDOfPID(e.handle.ownerPID); },
                       },
                       static_cast<const Variant&>(event));
        if (bundle && m_refusedIcon->bundleID && *bundle == *m_refusedIcon->bundleID)
            m_refusedIcon.reset();
    }
    refreshPanelIfOpen();
}

void DockPreviewModule::refreshPanelIfOpen()
{
    if (!m_machine.isOpen() || m_pendingOpen || !m_machine.currentIcon())
        return;
    const QList<windowkit::RegisteredWindow> windows = eligibleWindows(*m_machine.currentIcon());
    if (windows.isEmpty()) {
        dismiss();
        return;
    }
    m_currentWindows = windows;
    bool anyNew = false;
    for (const windowkit::RegisteredWindow& window : windows)
        if (window.handle.id && !m_requestedThumbnailIDs.contains(*window.handle.id))
            anyNew = true;
    if (anyNew)
        captureThumbnails(windows, false);
    redraw(cells(windows, m_thumbnailImages));
}

void DockPreviewModule::clicked(qsizetype index)
{
    if (index < 0 || index >= m_currentWindows.size())
        return;
    const windowkit::RegisteredWindow window = m_currentWindows[index];
    if (!window.handle.hasAXElement()) {
        if (m_callbacks.activateApplication)
            m_callbacks.activateApplication(window.handle.ownerPID);
    } else {
        if (window.isMinimized)
            m_windows.deminimize(window.handle);
        m_windows.raise(window.handle);
    }
    Q_EMIT windowClicked(window.handle);
    const HoverOutput output = m_machine.handle(hoverinput::Activated{}, m_preferences.hoverConfig());
    Q_EMIT machineOutput(output);
    if (std::holds_alternative<hoveroutput::Close>(output))
        closePanel();
}

void DockPreviewModule::perform(ui::ThumbnailAction action, qsizetype index)
{
    if (index < 0 || index >= m_currentWindows.size())
        return;
    const windowkit::RegisteredWindow window = m_currentWindows[index];
    m_cellFacts.forgetWindow(window.handle);
    Q_EMIT actionPerformed(action, window.handle);
    switch (action) {
    case ui::ThumbnailAction::maximize:
        if (m_preferences.greenButtonMode == ui::GreenButtonMode::fillScreen) {
            m_windows.fill(window.handle);
        } else {
            m_windows.maximize(window.handle);
            dismiss();
        }
        break;
    case ui::ThumbnailAction::minimize:
        m_windows.minimize(window.handle);
        break;
    case ui::ThumbnailAction::close:
        m_windows.close(window.handle);
        break;
    case ui::ThumbnailAction::terminate:
        terminate(window);
        break;
    }
}

void DockPreviewModule::terminate(const windowkit::RegisteredWindow& window)
{
    const auto decision = m_terminateGesture.registerPress(window.handle, m_callbacks.clock());
    if (decision == ui::TerminateGesture::Decision::terminate) {
        m_windows.terminate(window.handle.ownerPID, false);
        return;
    }
    dismiss();
    if (!m_callbacks.confirmForceTerminate)
        return;
    QPointer<DockPreviewModule> self(this);
    const qint32 pid = window.handle.ownerPID;
    m_callbacks.confirmForceTerminate(window.appName, [self, pid](bool confirmed) {
        if (confirmed && self)
            self->m_windows.terminate(pid, true);
    });
}

}  // namespace qv::dockpreview
