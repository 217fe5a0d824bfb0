#include "ExplorerApp/RibbonBodyView.h"

#include <cmath>

#include <QFrame>
#include <QResizeEvent>

#include "ExplorerApp/RibbonSupport.h"

namespace qv::explorerapp {

using explorer::RibbonLayout;

namespace {
// The line between two groups, y growing upwards.
constexpr int kBodySeparatorBottom = 8;
constexpr int kBodySeparatorHeight = 78;
}  // namespace

RibbonBodyView::RibbonBodyView(const QList<explorer::RibbonGroup>& groups, const CommandActions& actions,
                               const CommandMenuKeys& keys, QWidget* parent)
    : QWidget(parent), m_groups(groups)
{
    setObjectName(QStringLiteral("ribbon.body"));
    resize(600, kHeight);
    for (const explorer::RibbonGroup& group : m_groups) {
        auto* view = new RibbonGroupView(group, actions, keys, this);
        connect(view, &RibbonGroupView::commandChosen, this, &RibbonBodyView::commandChosen);
        connect(view, &RibbonGroupView::menuItemChosen, this, &RibbonBodyView::menuItemChosen);
        m_groupViews << view;
    }
    for (qsizetype i = 1; i < m_groups.size(); ++i) {
        auto* separator = new QFrame(this);
        separator->setObjectName(QStringLiteral("ribbon.separator"));
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Plain);
        separator->setForegroundRole(QPalette::Mid);
        separator->hide();
        m_separators << separator;
    }
    measure();
}

RibbonBodyView::~RibbonBodyView() = default;

void RibbonBodyView::setDynamicSubmenu(const RibbonGroupView::DynamicSubmenu& source)
{
    for (RibbonGroupView* view : std::as_const(m_groupViews))
        view->setDynamicSubmenu(source);
}

QSize RibbonBodyView::sizeHint() const
{
    return {int(std::ceil(RibbonLayout::minimumWidth(m_groups, m_metrics))), kHeight};
}

void RibbonBodyView::measure()
{
    explorer::RibbonMetrics metrics;
    for (const RibbonGroupView* view : std::as_const(m_groupViews)) {
        metrics.expanded.insert(view->group().id, view->expandedWidth());
        metrics.collapsed.insert(view->group().id, view->collapsedWidth());
    }
    metrics.gap = kGap;
    metrics.insets = kInsets;
    m_metrics = metrics;
    m_presentations.reset();
    relayout();
}

void RibbonBodyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void RibbonBodyView::relayout()
{
    const QList<explorer::RibbonGroupPresentation> fit = RibbonLayout::fit(m_groups, width(), m_metrics);
    // Positions depend only on which groups are collapsed, never on the width itself.
    if (m_presentations == fit)
        return;
    m_presentations = fit;
    ++m_placeCount;
    const QList<explorer::RibbonSlot> slots = RibbonLayout::arrange(fit, m_metrics);
    for (qsizetype i = 0; i < slots.size() && i < m_groupViews.size(); ++i) {
        const explorer::RibbonSlot& slot = slots[i];
        RibbonGroupView* view = m_groupViews[i];
        if (view->isCollapsed() != slot.presentation.isCollapsed)
            view->setCollapsed(slot.presentation.isCollapsed);
        view->setGeometry(int(std::round(slot.x)), 0, int(std::round(slot.width)), kHeight);
        if (i < m_separators.size()) {
            const int x = int(std::round(slot.x + slot.width + m_metrics.gap * 0.5 - 0.5));
            m_separators[i]->setGeometry(x, ribbon::top(kBodySeparatorBottom, kBodySeparatorHeight, kHeight), 1,
                                         kBodySeparatorHeight);
            m_separators[i]->show();
        }
    }
}

}  // namespace qv::explorerapp

#include "moc_RibbonBodyView.cpp"
