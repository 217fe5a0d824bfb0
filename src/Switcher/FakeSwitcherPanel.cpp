#include "Switcher/FakeSwitcherPanel.h"

namespace qv::switcher {

void FakeSwitcherPanel::render(const QList<ui::ThumbnailCell>& cells, qsizetype selected)
{
    m_cells = cells;
    m_selected = selected >= 0 && selected < cells.size() ? std::optional<qsizetype>(selected) : std::nullopt;
    ++m_renderCount;
}

void FakeSwitcherPanel::show(std::optional<QRectF> usableFrame)
{
    m_isVisible = true;
    m_shownOn = usableFrame;
    ++m_showCount;
}

void FakeSwitcherPanel::close()
{
    m_isVisible = false;
    ++m_closeCount;
}

void FakeSwitcherPanel::hover(qsizetype index) const
{
    if (m_onHover)
        m_onHover(index);
}

void FakeSwitcherPanel::click(qsizetype index) const
{
    if (m_onClick)
        m_onClick(index);
}

void FakeSwitcherPanel::action(ui::ThumbnailAction action, qsizetype index) const
{
    if (m_onAction)
        m_onAction(action, index);
}

}  // namespace qv::switcher
