#include "DockPreview/DockHoverMachine.h"

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::dockpreview {

using windowkit::DockIcon;
using windowkit::DockIconKind;

std::optional<DockIcon> DockHoverMachine::eligible(const std::optional<DockIcon>& icon)
{
    if (icon && icon->isRunning && icon->kind == DockIconKind::application)
        return icon;
    return std::nullopt;
}

HoverOutput DockHoverMachine::handle(const HoverInput& input, const HoverConfig& config)
{
    return std::visit(overloaded{
                          [&](const hoverinput::Pointer& sample) { return pointer(sample, config); },
                          [&](const auto&) -> HoverOutput {
                              const bool wasOpen = m_isOpen;
                              reset();
                              if (wasOpen)
                                  return hoveroutput::Close{};
                              return hoveroutput::None{};
                          },
                      },
                      input);
}

HoverOutput DockHoverMachine::pointer(const hoverinput::Pointer& sample, const HoverConfig& config)
{
    std::optional<DockIcon> icon = eligible(sample.over);
    const double now = sample.at;
    if (!m_isOpen)
        return pointerWhileClosed(icon, now, config);
    if (icon) {
        m_awaySince.reset();
        m_pendingIcon.reset();
        m_pendingSince.reset();
        if (icon == m_currentIcon)
            return hoveroutput::None{};
        m_currentIcon = icon;
        return hoveroutput::SwitchTo{std::move(*icon)};
    }
    if (sample.insidePanel) {
        m_awaySince.reset();
        return hoveroutput::None{};
    }
    // Not "<=": a later start or a NaN on either side restarts the grace.
    if (!m_awaySince || !(*m_awaySince <= now)) {
        m_awaySince = now;
        return hoveroutput::None{};
    }
    if (now - *m_awaySince >= config.closeGrace) {
        reset();
        return hoveroutput::Close{};
    }
    return hoveroutput::None{};
}

HoverOutput DockHoverMachine::pointerWhileClosed(const std::optional<DockIcon>& icon, double now,
                                                 const HoverConfig& config)
{
    if (!icon) {
        m_pendingIcon.reset();
        m_pendingSince.reset();
        return hoveroutput::None{};
    }
    if (!m_pendingSince || m_pendingIcon != icon) {
        m_pendingIcon = icon;
        m_pendingSince = now;
        return hoveroutput::None{};
    }
    if (!(*m_pendingSince <= now)) {
        m_pendingSince = now;
        return hoveroutput::None{};
    }
    if (now - *m_pendingSince >= config.openDwell) {
        m_currentIcon = icon;
        m_isOpen = true;
        m_pendingIcon.reset();
        m_pendingSince.reset();
        m_awaySince.reset();
        return hoveroutput::Open{*icon};
    }
    return hoveroutput::None{};
}

}  // namespace qv::dockpreview
