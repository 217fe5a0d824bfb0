#pragma once

#include <optional>

#include <QWidget>

#include "ExplorerCore/ViewMode.h"

namespace qv::explorerapp {

/// Where the icon grid will stand: shown in every view mode but details. Until the grid is built it draws
/// nothing and only remembers which entry the listing asked it to keep in view.
class ListGridSurface final : public QWidget {
    Q_OBJECT
public:
    explicit ListGridSurface(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("explorer.list.grid"));
        setAccessibleName(QStringLiteral("explorer.list.grid"));
        // The grid takes the keyboard as the table does, by click and by Tab.
        setFocusPolicy(Qt::StrongFocus);
    }
    void setMode(explorer::ViewMode mode) { m_mode = mode; }
    explorer::ViewMode mode() const { return m_mode; }
    void reveal(qsizetype entry) { m_revealed = entry; }
    /// The entry at the top of the grid: the one last scrolled into view.
    std::optional<qsizetype> firstVisibleIndex() const { return m_revealed; }
    void clearReveal() { m_revealed.reset(); }

private:
    explorer::ViewMode m_mode = explorer::ViewMode::details;
    std::optional<qsizetype> m_revealed;
};

}  // namespace qv::explorerapp
