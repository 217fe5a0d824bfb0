#pragma once

#include "Switcher/SwitcherPanelPresenting.h"

namespace qv::switcher {

/// An in-memory panel for tests of the switcher module: records what it was given and lets the test play the
/// user's pointer. Never built by the agent.
class FakeSwitcherPanel final : public SwitcherPanelPresenting {
public:
    void render(const QList<ui::ThumbnailCell>& cells, qsizetype selected) override;
    void show(std::optional<QRectF> usableFrame) override;
    void hide() override { m_isVisible = false; }
    void close() override;
    QSizeF cellSize() const override { return m_cellSize; }
    void setCellSize(QSizeF size) override { m_cellSize = size; }
    ui::ThumbnailActionSet actions() const override { return m_actions; }
    void setActions(const ui::ThumbnailActionSet& actions) override { m_actions = actions; }
    void setOnHover(IndexHandler handler) override { m_onHover = std::move(handler); }
    void setOnClick(IndexHandler handler) override { m_onClick = std::move(handler); }
    void setOnAction(ActionHandler handler) override { m_onAction = std::move(handler); }

    void hover(qsizetype index) const;
    void click(qsizetype index) const;
    void action(ui::ThumbnailAction action, qsizetype index) const;

    const QList<ui::ThumbnailCell>& cells() const { return m_cells; }
    /// None when the last render named no cell.
    std::optional<qsizetype> selected() const { return m_selected; }
    int renderCount() const { return m_renderCount; }
    bool isVisible() const { return m_isVisible; }
    int showCount() const { return m_showCount; }
    int closeCount() const { return m_closeCount; }
    std::optional<QRectF> shownOn() const { return m_shownOn; }

private:
    IndexHandler m_onHover;
    IndexHandler m_onClick;
    ActionHandler m_onAction;
    QList<ui::ThumbnailCell> m_cells;
    std::optional<qsizetype> m_selected;
    int m_renderCount = 0;
    bool m_isVisible = false;
    int m_showCount = 0;
    int m_closeCount = 0;
    std::optional<QRectF> m_shownOn;
    QSizeF m_cellSize{200, 150};
    ui::ThumbnailActionSet m_actions = ui::ThumbnailActions::defaultEnabled();
};

}  // namespace qv::switcher
