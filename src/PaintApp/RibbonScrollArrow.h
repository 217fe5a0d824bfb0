#pragma once

#include <QList>
#include <QToolButton>

namespace qv::paintapp {

/// One of the two arrows at the ends of the ribbon's body that appear when the body is wider than the ribbon. The
/// ribbon decides when they show and where a click scrolls; the rules are public for that.
class RibbonScrollArrow final : public QToolButton {
    Q_OBJECT
public:
    enum class Direction { left, right };
    static constexpr int arrowWidth = 16;
    /// Where a step leaves the group it brings into view: this far right of the visible left edge.
    static constexpr double groupInset = 14;

    explicit RibbonScrollArrow(Direction direction, QWidget* parent = nullptr);

    Direction direction() const { return m_direction; }
    void applyLanguage();

    struct Visibility {
        bool left = false;
        bool right = false;
        bool operator==(const Visibility&) const = default;
    };
    /// Which arrows show for a body `bodyWidth` wide seen through a clip `clipWidth` wide scrolled to `clipX`;
    /// none while the body is hidden (the ribbon is collapsed).
    static Visibility visibility(bool bodyHidden, double bodyWidth, double clipX, double clipWidth);
    /// The scroll position after a step from `clipX`: the next (or previous) group, whose left edges are
    /// `groupLefts` in order, at `groupInset` from the visible left edge, or an end; always within the
    /// scrollable range.
    static double target(Direction direction, double clipX, double clipWidth, double bodyWidth,
                         const QList<double>& groupLefts);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Direction m_direction;
    bool m_hasIcon = false;
};

}  // namespace qv::paintapp
