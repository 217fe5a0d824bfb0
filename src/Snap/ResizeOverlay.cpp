#include "Snap/ResizeOverlay.h"

#include "Snap/DividerPanel.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::snap {

void ResizeOverlay::LaterDelete::operator()(DividerPanel* panel) const
{
    // A panel may go while its own strip is reporting a drag: it says nothing more and is deleted afterwards.
    QObject::disconnect(panel, nullptr, nullptr, nullptr);
    panel->dismiss();
    panel->deleteLater();
}

ResizeOverlay::ResizeOverlay(bool ordersFront, QObject* parent) : QObject(parent), m_ordersFront(ordersFront) {}

ResizeOverlay::~ResizeOverlay() = default;

void ResizeOverlay::present(const SnapGroup& group, const std::vector<Divider>& dividers, double margin)
{
    const qreal primaryHeight = windowkit::ScreenFrames::primaryHeight();
    if (dividers.empty() || !(group.screen.width() > 0) || !(group.screen.height() > 0)) {
        dismiss();
        return;
    }
    if (m_panels.size() > dividers.size())
        m_panels.resize(dividers.size());
    while (m_panels.size() < dividers.size()) {
        PanelPtr panel(new DividerPanel(m_ordersFront));
        connect(panel.get(), &DividerPanel::moveRequested, this, &ResizeOverlay::dividerMoved);
        m_panels.push_back(std::move(panel));
    }
    std::vector<Zone> zones;
    zones.reserve(group.members.size());
    for (const SnapMember& member : group.members)
        zones.push_back(member.zone);
    for (std::size_t i = 0; i < dividers.size(); ++i) {
        DividerPanel& panel = *m_panels[i];
        const QRectF frame = stripFrame(dividers[i], zones, group.screen, QRectF(), margin, primaryHeight);
        if (!(frame.width() > 0) || !(frame.height() > 0)) {
            panel.dismiss();
            continue;
        }
        if (!panel.place(windowkit::CoordinateSpace::toAccessibility(frame, primaryHeight), dividers[i], group.screen))
            continue;
        if (m_ordersFront && !panel.isShown())
            panel.orderFront();
    }
}

void ResizeOverlay::dismiss()
{
    for (const PanelPtr& panel : m_panels)
        panel->dismiss();
}

void ResizeOverlay::close()
{
    m_panels.clear();
}

}  // namespace qv::snap

#include "moc_ResizeOverlay.cpp"
