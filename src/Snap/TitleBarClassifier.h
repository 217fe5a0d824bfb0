#pragma once

#include <array>
#include <optional>

#include <QPointF>
#include <QRectF>
#include <QString>

namespace qv::snap {

/// The title-bar rule, apart from how the element under the point is found.
class TitleBarClassifier final {
public:
    TitleBarClassifier() = delete;

    /// Depth of the title-bar band below a window's top edge, in points.
    static constexpr qreal band = 56;
    /// The roles a title-bar hit may have.
    static const std::array<QString, 4>& acceptedRoles();

    /// True when `role` is present and accepted, `windowFrame` is present and contains `point` (half-open), and the
    /// point lies at most `band` below the frame's top edge.
    static bool accepts(const std::optional<QString>& role, const std::optional<QRectF>& windowFrame,
                        const QPointF& point);
};

}  // namespace qv::snap
