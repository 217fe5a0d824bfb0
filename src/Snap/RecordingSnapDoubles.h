#pragma once

#include <optional>

#include <QList>
#include <QRectF>
#include <QStringList>

#include "Snap/MissionControlSensing.h"
#include "Snap/PanelPresenting.h"
#include "Snap/SnapPreviewPresenting.h"
#include "Snap/TitleBarProbing.h"

namespace qv::snap {

/// Stand-ins for the snap engine's collaborators that show nothing and write every call they receive, in call
/// order, as one line into a shared list ("panel.show ...", "preview.hide", ...), so that a test or a script can
/// compare what the engine asked for. Never built by the agent.
class RecordingPanel final : public PanelPresenting {
public:
    explicit RecordingPanel(QStringList& calls) : m_calls(calls) {}

    /// Where the strip and its miniatures would stand while shown (top-left); nothing hits without them.
    void setFrame(const QRectF& frame) { m_frame = frame; }
    void setMiniatures(const QList<QRectF>& miniatures) { m_miniatures = miniatures; }
    /// Hit tests are asked at event rate; they are written only when asked for.
    void setRecordsQueries(bool records) { m_recordsQueries = records; }

    bool isVisible() const { return m_visible; }
    bool isInteractive() const { return m_visible && m_interactive; }
    const QList<Layout>& layouts() const { return m_layouts; }

    /// What the user does on the interactive strip: a zone click (the strip stays up) and a dismissal (the strip
    /// hides itself first).
    void click(qsizetype layout, qsizetype zone);
    void dismiss();

    PanelAppearance panelAppearance() const override { return m_appearance; }
    void setPanelAppearance(const PanelAppearance& appearance) override;
    void showPanel(const QList<Layout>& layouts, const QRectF& screen) override;
    void showInteractivePanel(const QList<Layout>& layouts, const QRectF& screen) override;
    void highlightZone(std::optional<qsizetype> zone) override;
    std::optional<ZoneHit> zoneAt(const QPointF& point) const override;
    std::optional<qsizetype> layoutIndexAt(const QPointF& point) const override;
    bool contains(const QPointF& point) const override;
    void highlightLayout(qsizetype layout) override;
    void hidePanel() override;

private:
    void show(const char* call, const QList<Layout>& layouts, const QRectF& screen, bool interactive);
    void query(const QString& line) const;

    QStringList& m_calls;
    PanelAppearance m_appearance;
    QRectF m_frame;
    QList<QRectF> m_miniatures;
    QList<Layout> m_layouts;
    bool m_visible = false;
    bool m_interactive = false;
    bool m_recordsQueries = false;
};

class RecordingPreview final : public SnapPreviewPresenting {
public:
    explicit RecordingPreview(QStringList& calls) : m_calls(calls) {}
    const std::optional<QRectF>& shown() const { return m_shown; }
    void showPreview(const QRectF& frame) override;
    void hidePreview() override;

private:
    QStringList& m_calls;
    std::optional<QRectF> m_shown;
};

/// Answers what its owner sets.
class ScriptedMissionControl final : public MissionControlSensing {
public:
    explicit ScriptedMissionControl(QStringList& calls) : m_calls(calls) {}
    void setOpen(bool open) { m_open = open; }
    void dragBegan() override;
    bool isOpen() override;

private:
    QStringList& m_calls;
    bool m_open = false;
};

/// Answers what its owner sets.
class ScriptedTitleBar final : public TitleBarProbing {
public:
    explicit ScriptedTitleBar(QStringList& calls) : m_calls(calls) {}
    void setVerdict(bool verdict) { m_verdict = verdict; }
    bool isTitleBar(const QPointF& point) override;

private:
    QStringList& m_calls;
    bool m_verdict = false;
};

}  // namespace qv::snap
