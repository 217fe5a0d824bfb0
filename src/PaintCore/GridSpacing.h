#pragma once

#include <array>
#include <optional>

#include <QJsonValue>
#include <QString>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv::paint {

/// How far apart grid lines lie: chosen from the zoom, or fixed in image pixels (1 ... 500).
/// Stored as one string: "automatic", or "px" followed by the pixel count ("px10").
class GridSpacing {
public:
    static constexpr int fixedMin = 1;
    static constexpr int fixedMax = 500;

    static GridSpacing automatic() { return GridSpacing(); }
    static GridSpacing fixed(int pixels) { return GridSpacing(pixels); }
    /// fixed with n clamped into 1 ... 500.
    static GridSpacing step(qint64 n);
    /// automatic, 1, 5, 10, 50 and 100 pixels: the choices of the ribbon.
    static const std::array<GridSpacing, 6>& presets();

    bool isAutomatic() const { return !m_fixed; }
    /// The pixel count of a fixed spacing.
    std::optional<int> fixedStep() const { return m_fixed; }

    QString rawValue() const;
    /// "automatic", or "px" with an optional sign and decimal digits giving 1 ... 500; nothing otherwise.
    static std::optional<GridSpacing> fromRawValue(QStringView raw);

    /// The raw value as a JSON string.
    QJsonValue toJson() const { return rawValue(); }
    /// A string that is no raw value reads as automatic; only a value that is not a string fails.
    static json::Decoded<GridSpacing> fromJson(const QJsonValue& value);

    bool operator==(const GridSpacing&) const = default;

private:
    GridSpacing() = default;
    explicit GridSpacing(int pixels) : m_fixed(pixels) {}

    std::optional<int> m_fixed;
};

inline size_t qHash(const GridSpacing& s, size_t seed = 0) noexcept
{
    return qHashMulti(seed, s.isAutomatic(), s.fixedStep().value_or(0));
}

}  // namespace qv::paint
