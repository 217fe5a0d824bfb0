#include "Snap/RecordingSnapDoubles.h"

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "Snap/SnapLog.h"
#include "WindowKit/Geometry.h"

namespace qv::snap {

namespace geometry = qv::windowkit::geometry;

namespace {

QString point(const QPointF& p)
{
    return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
}

QString ids(const QList<Layout>& layouts)
{
    QStringList names;
    for (const Layout& l : layouts)
        names.append(l.id);
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString optionalIndex(std::optional<qsizetype> index)
{
    return index ? QString::number(*index) : QStringLiteral("none");
}

}  // namespace

void RecordingPanel::setPanelAppearance(const PanelAppearance& appearance)
{
    m_appearance = appearance;
    m_calls.append(
        QStringLiteral("panel.appearance %1 %2")
            .arg(QString::fromUtf8(rawValue(appearance.size)), QString::fromUtf8(rawValue(appearance.position))));
}

void RecordingPanel::show(const char* call, const QList<Layout>& layouts, const QRectF& screen, bool interactive)
{
    m_layouts = layouts;
    m_visible = true;
    m_interactive = interactive;
    m_calls.append(
        QStringLiteral("panel.%1 %2 %3").arg(QString::fromLatin1(call), ids(layouts), SnapLog::describe(screen)));
}

void RecordingPanel::showPanel(const QList<Layout>& layouts, const QRectF& screen)
{
    show("show", layouts, screen, false);
}

void RecordingPanel::showInteractivePanel(const QList<Layout>& layouts, const QRectF& screen)
{
    show("showInteractive", layouts, screen, true);
}

void RecordingPanel::highlightZone(std::optional<qsizetype> zone)
{
    m_calls.append(QStringLiteral("panel.highlightZone ") + optionalIndex(zone));
}

void RecordingPanel::query(const QString& line) const
{
    if (m_recordsQueries)
        m_calls.append(line);
}

std::optional<PanelPresenting::ZoneHit> RecordingPanel::zoneAt(const QPointF& p) const
{
    std::optional<ZoneHit> hit;
    for (qsizetype i = 0; m_visible && !hit && i < m_layouts.size() && i < m_miniatures.size(); ++i) {
        if (const auto zone = hitTest(m_layouts[i].zones, p, m_miniatures[i]))
            hit = ZoneHit{i, *zone};
    }
    query(QStringLiteral("panel.zoneAt %1 -> %2")
              .arg(point(p), hit ? QStringLiteral("%1/%2").arg(hit->layout).arg(hit->zone) : QStringLiteral("none")));
    return hit;
}

std::optional<qsizetype> RecordingPanel::layoutIndexAt(const QPointF& p) const
{
    std::optional<qsizetype> index;
    for (qsizetype i = 0; m_visible && !index && i < m_layouts.size() && i < m_miniatures.size(); ++i) {
        if (geometry::containsPoint(m_miniatures[i], p))
            index = i;
    }
    query(QStringLiteral("panel.layoutIndexAt %1 -> %2").arg(point(p), optionalIndex(index)));
    return index;
}

bool RecordingPanel::contains(const QPointF& p) const
{
    const bool inside = m_visible && geometry::containsPoint(m_frame, p);
    query(QStringLiteral("panel.contains %1 -> %2")
              .arg(point(p), inside ? QStringLiteral("true") : QStringLiteral("false")));
    return inside;
}

void RecordingPanel::highlightLayout(qsizetype layout)
{
    m_calls.append(QStringLiteral("panel.highlightLayout %1").arg(layout));
}

void RecordingPanel::hidePanel()
{
    m_visible = false;
    m_calls.append(QStringLiteral("panel.hide"));
}

void RecordingPanel::click(qsizetype layout, qsizetype zone)
{
    if (isInteractive())
        reportZoneClick(layout, zone);
}

void RecordingPanel::dismiss()
{
    if (!isInteractive())
        return;
    m_visible = false;
    reportDismiss();
}

void RecordingPreview::showPreview(const QRectF& frame)
{
    m_shown = frame;
    m_calls.append(QStringLiteral("preview.show ") + SnapLog::describe(frame));
}

void RecordingPreview::hidePreview()
{
    m_shown.reset();
    m_calls.append(QStringLiteral("preview.hide"));
}

void ScriptedMissionControl::dragBegan()
{
    m_calls.append(QStringLiteral("missionControl.dragBegan"));
}

bool ScriptedMissionControl::isOpen()
{
    m_calls.append(QStringLiteral("missionControl.isOpen -> %1").arg(m_open ? "true" : "false"));
    return m_open;
}

bool ScriptedTitleBar::isTitleBar(const QPointF& p)
{
    m_calls.append(QStringLiteral("titleBar.isTitleBar %1 -> %2").arg(point(p), m_verdict ? "true" : "false"));
    return m_verdict;
}

}  // namespace qv::snap
