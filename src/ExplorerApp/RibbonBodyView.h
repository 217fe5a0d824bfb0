#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerApp/RibbonGroupView.h"
#include "ExplorerCore/RibbonLayout.h"

class QFrame;

namespace qv::explorerapp {

class CommandActions;

/// A ribbon tab's body: its command groups side by side with a thin line between neighbours. Too narrow a body
/// collapses its groups from the right, one at a time, each into a single button that drops a menu of the
/// group's commands; widening restores them from the left. Group widths are measured once, when the body is
/// made; a resize that keeps the same groups collapsed moves nothing. Main thread only.
class RibbonBodyView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 94;
    static constexpr double kGap = 12;
    static constexpr double kInsets = 16;

    RibbonBodyView(const QList<explorer::RibbonGroup>& groups, const CommandActions& actions,
                   const CommandMenuKeys& keys, QWidget* parent = nullptr);
    ~RibbonBodyView() override;

    /// Handed on to every group.
    void setDynamicSubmenu(const RibbonGroupView::DynamicSubmenu& source);

    const QList<explorer::RibbonGroup>& groups() const { return m_groups; }
    const QList<RibbonGroupView*>& groupViews() const { return m_groupViews; }
    const explorer::RibbonMetrics& metrics() const { return m_metrics; }
    const QList<QFrame*>& separators() const { return m_separators; }
    /// The last fit placed; none before the first layout.
    const std::optional<QList<explorer::RibbonGroupPresentation>>& presentations() const { return m_presentations; }
    /// Placements so far.
    int placeCount() const { return m_placeCount; }

    QSize sizeHint() const override;

Q_SIGNALS:
    /// A pressed button's command.
    void commandChosen(explorer::CommandID id);
    /// An item of a group's menu was chosen; its action reports the command itself.
    void menuItemChosen();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void measure();
    void relayout();

    const QList<explorer::RibbonGroup> m_groups;
    QList<RibbonGroupView*> m_groupViews;
    QList<QFrame*> m_separators;
    explorer::RibbonMetrics m_metrics;
    std::optional<QList<explorer::RibbonGroupPresentation>> m_presentations;
    int m_placeCount = 0;
};

}  // namespace qv::explorerapp
