#include "Snap/SnapModule.h"

#include <QLoggingCategory>
#include <QSet>

#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Snap/AssistPresenting.h"
#include "Snap/GroupManager.h"
#include "Snap/GroupResizer.h"
#include "Snap/ResizeOverlay.h"
#include "Snap/SnapAssistGrid.h"
#include "Snap/SnapEngine.h"
#include "Snap/SnapLog.h"
#include "Snap/SnapPreviewPresenting.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::snap {

// MARK: group events, overlays and snap assist

void SnapModule::handleWindowEvent(const windowkit::WindowEvent& event)
{
    const auto& e = static_cast<const windowkit::windowevent::Variant&>(event);
    // The forming group and the engine forget gone windows even while the manager moves windows itself.
    std::visit(overloaded{
                   [this](const windowkit::WindowEvent::Destroyed& d) {
                       if (m_engine)
                           m_engine->forget(d.handle);
                       if (m_forming)
                           m_forming->forget(d.handle);
                   },
                   [this](const windowkit::WindowEvent::AppTerminated& t) {
                       if (m_engine)
                           m_engine->forget(t.pid);
                       if (m_forming)
                           m_forming->forget(
                               [pid = t.pid](const windowkit::WindowHandle& h) { return h.ownerPID == pid; });
                   },
                   [this](const windowkit::WindowEvent::ScreensChanged&) {
                       if (m_forming)
                           m_forming->reset();
                   },
                   [](const auto&) {},
               },
               e);
    if (!m_groupManager || m_groupManager->suppression().isSuppressing())
        return;
    std::optional<GroupEvent::Any> groupEvent;
    if (std::holds_alternative<windowkit::WindowEvent::ScreensChanged>(e))
        groupEvent =
            GroupEvent::ScreensChanged{m_factories.screensProvider ? m_factories.screensProvider() : QList<QRectF>()};
    else
        groupEvent = GroupEvent::from(event);
    if (!groupEvent)
        return;
    const bool chained = m_preferences.groupActionsEnabled;
    const bool memberEvent = std::holds_alternative<GroupEvent::Minimized>(*groupEvent)
                             || std::holds_alternative<GroupEvent::Deminimized>(*groupEvent)
                             || std::holds_alternative<GroupEvent::MovedByUser>(*groupEvent)
                             || std::holds_alternative<GroupEvent::ResizedByUser>(*groupEvent);
    if (memberEvent && !chained)
        return;
    noteGroupsChange([&] {
        const GroupEffect::Any effect = m_groupManager->apply(*groupEvent, chained);
        // Minimising and restoring the whole group only while groups act together.
        if (chained || std::holds_alternative<GroupEffect::Dissolve>(effect)
            || std::holds_alternative<GroupEffect::None>(effect))
            m_groupManager->perform(effect);
    });
    syncResizeOverlays();
}

void SnapModule::syncResizeOverlays()
{
    if (!m_isRunning || !m_groupManager) {
        dismissResizeOverlays(QStringLiteral("módulo parado"));
        return;
    }
    if (!m_preferences.groupActionsEnabled) {
        dismissResizeOverlays(QStringLiteral("cadeia desligada"));
        return;
    }
    const auto& groups = m_groupManager->groups();
    for (auto it = m_resizeOverlays.begin(); it != m_resizeOverlays.end();) {
        const int id = it->first;
        if (std::any_of(groups.begin(), groups.end(), [id](const SnapGroup& g) { return g.id == id; })) {
            ++it;
            continue;
        }
        it->second->dismiss();
        it->second->close();
        qCInfo(SnapLog::log).noquote() << SnapLog::overlayDismissedGroupDissolved(id);
        it = m_resizeOverlays.erase(it);
    }
    if (!m_factories.resizeOverlay)
        return;
    // A copy: presenting may not change the groups, but a drag's report may reach the manager later.
    const std::vector<SnapGroup> standing = groups;
    for (const SnapGroup& group : standing) {
        std::vector<Zone> zones;
        for (const SnapMember& member : group.members)
            zones.push_back(member.zone);
        const std::vector<Divider> dividers = GroupResizer::dividers(zones);
        const auto existing = m_resizeOverlays.find(group.id);
        if (dividers.empty() || group.isMinimized) {
            if (existing != m_resizeOverlays.end()) {
                existing->second->dismiss();
                existing->second->close();
                qCInfo(SnapLog::log).noquote()
                    << SnapLog::overlayDismissed(group.id, dividers.empty() ? QStringLiteral("sem fronteira interna")
                                                                            : QStringLiteral("grupo minimizado"));
                m_resizeOverlays.erase(existing);
            }
            continue;
        }
        ResizeOverlay* overlay = nullptr;
        if (existing == m_resizeOverlays.end()) {
            QStringList windows;
            for (const SnapMember& member : group.members)
                windows.append(SnapLog::describe(member.window));
            QStringList boundaries;
            for (const Divider& divider : dividers)
                boundaries.append(SnapLog::describe(divider));
            qCInfo(SnapLog::log).noquote()
                << QStringLiteral("overlay criado grupo=%1 janelas=[%2] fronteiras=[%3] tela=%4")
                       .arg(QString::number(group.id), windows.join(u','), boundaries.join(u','),
                            SnapLog::describe(group.screen));
            auto made = m_factories.resizeOverlay();
            overlay = made.get();
            QPointer<SnapModule> self(this);
            connect(overlay, &ResizeOverlay::dividerMoved, this,
                    [self, id = group.id](const Divider& divider, double position) {
                        if (self)
                            self->moveDivider(divider, position, id);
                    });
            m_resizeOverlays.emplace(group.id, std::move(made));
        } else {
            overlay = existing->second.get();
        }
        overlay->present(group, dividers, m_preferences.zoneMargin);
    }
}

void SnapModule::dismissResizeOverlays(const QString& reason)
{
    for (auto& [id, overlay] : m_resizeOverlays) {
        overlay->dismiss();
        overlay->close();
        qCInfo(SnapLog::log).noquote() << SnapLog::overlayDismissed(id, reason);
    }
    m_resizeOverlays.clear();
}

void SnapModule::moveDivider(const Divider& divider, double position, int groupID)
{
    if (!m_groupManager)
        return;
    const auto& groups = m_groupManager->groups();
    const auto group =
        std::find_if(groups.begin(), groups.end(), [groupID](const SnapGroup& g) { return g.id == groupID; });
    if (group == groups.end())
        return;
    std::vector<Zone> zones;
    for (const SnapMember& member : group->members)
        zones.push_back(member.zone);
    const std::vector<Zone> moved = GroupResizer::move(divider, position, zones, 0.1);
    (void)m_groupManager->updateZones(
        groupID, moved, [divider, position, groupID](const std::vector<GroupManager::FrameApplication>& applications) {
            qCInfo(SnapLog::log).noquote() << QStringLiteral("fronteira %1 → %2 grupo=%3: %4")
                                                  .arg(SnapLog::describe(divider), QString::asprintf("%.3f", position),
                                                       QString::number(groupID), SnapLog::describe(applications));
        });
    syncResizeOverlays();
}

void SnapModule::presentAssist(const Layout& layout, const QRectF& screen)
{
    QList<Zone> filled;
    QSet<windowkit::WindowHandle> excluded;
    if (const auto& group = forming()) {
        for (const SnapForming::Member& member : group->members) {
            filled.append(member.zone);
            excluded.insert(member.handle);
        }
    }
    if (!m_isRunning || !m_preferences.snapAssistEnabled || !m_factories.assistPanel
        || !SnapAssist::nextEmptyZone(layout, filled)) {
        hideAssist();
        return;
    }
    QList<Zone> empty;
    for (const Zone& zone : layout.zones)
        if (!filled.contains(zone))
            empty.append(zone);
    m_registry.reseedIfNeeded();
    QList<windowkit::WindowInfo> all;
    for (const windowkit::RegisteredWindow& window : m_registry.windowsOnCurrentSpaceByRecentUse())
        if (!window.isHiddenApp)
            all.append(window.info());
    const QList<windowkit::WindowInfo> offered =
        SnapAssist::candidates(all, excluded, SnapAssist::maxCandidates,
                               [this](const windowkit::WindowHandle& h) { return m_windows.isFullScreen(h); });
    if (offered.isEmpty()) {
        hideAssist();
        return;
    }
    if (!m_assistPanel) {
        m_assistPanel = m_factories.assistPanel(m_thumbnails, m_cache);
        QPointer<SnapModule> self(this);
        m_assistPanel->setPickHandler([self](qsizetype zone, const windowkit::WindowHandle& window) {
            if (self)
                self->assistPicked(zone, window);
        });
        m_assistPanel->setDismissHandler([self](const AssistInput& input) {
            if (self && SnapAssist::dismissal(input))
                self->hideAssist();
        });
    }
    m_assistZones = empty;
    m_assistLayout = layout;
    m_assistScreen = screen;
    // Only the newest refresh matters; its result is never awaited by the offer.
    if (m_shareableRefresh)
        m_shareableRefresh->cancel();
    m_shareableRefresh = m_thumbnails.refreshShareableWindows();
    QList<QRectF> frames;
    for (const Zone& zone : empty)
        frames.append(zone.rect(screen, m_preferences.zoneMargin));
    qCInfo(SnapLog::log).noquote()
        << QStringLiteral("assistente oferecido zonas=%1 candidatos=%2").arg(empty.size()).arg(offered.size());
    m_assistPanel->showAssist(frames, offered);
}

void SnapModule::hideAssist()
{
    if (m_shareableRefresh) {
        m_shareableRefresh->cancel();
        m_shareableRefresh.reset();
    }
    const bool wasOffered = m_assistLayout.has_value();
    if (m_assistPanel)
        m_assistPanel->hideAssist();
    m_assistZones.clear();
    m_assistLayout.reset();
    if (wasOffered)
        qCInfo(SnapLog::log).noquote() << QStringLiteral("assistente escondido");
}

void SnapModule::assistPicked(qsizetype zone, const windowkit::WindowHandle& window)
{
    if (!m_engine || !m_assistLayout || zone < 0 || zone >= m_assistZones.size())
        return;
    const Zone picked = m_assistZones[zone];
    const Layout layout = *m_assistLayout;
    const QRectF screen = m_assistScreen;
    qCInfo(SnapLog::log).noquote()
        << QStringLiteral("assistente escolheu zona=%1 %2").arg(zone).arg(SnapLog::describe(window));
    m_engine->snap(window, picked, screen,
                   [self = QPointer(this), window, picked, layout, screen](const std::optional<QRectF>& applied) {
                       if (self)
                           self->assistSnapEnded(window, picked, layout, screen, applied);
                   });
}

void SnapModule::assistSnapEnded(const windowkit::WindowHandle& window, const Zone& zone, const Layout& layout,
                                 const QRectF& screen, const std::optional<QRectF>& applied)
{
    if (applied && m_groupManager)
        m_groupManager->noteAppliedFrame(*applied, window);
    if (m_forming)
        noteGroupsChange([&] {
            m_forming->update(m_groupManager.get(), m_preferences.groupActionsEnabled, window, zone, layout, screen,
                              applied, false);
        });
    syncResizeOverlays();
    presentAssist(layout, screen);
}

}  // namespace qv::snap
