#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "PaintCore/RGBA.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::paint {

/// The user's own colours: at most `capacity`, pairwise different (all four channels), newest first.
/// Stored as {"colors": [RGBA...]} under key().
class CustomPalette final {
public:
    static constexpr qsizetype capacity = 10;
    static QString key() { return QStringLiteral("paint.customColors"); }

    CustomPalette() = default;

    const QList<RGBA>& colors() const { return m_colors; }

    /// Puts the colour first, dropping an equal one and whatever falls beyond the capacity.
    void add(RGBA color);
    /// The palette itself when persisting, else an empty one: what the program stores.
    CustomPalette forStorage(bool persisting) const;

    /// Always writes "colors", even when empty.
    QJsonObject toJson() const;
    /// Missing or null "colors" is empty; a value that is not a list, or a colour that does not decode,
    /// fails. Keeps the first `capacity` different colours in stored order.
    static json::Decoded<CustomPalette> fromJson(const QJsonValue& value);

    bool operator==(const CustomPalette&) const = default;

private:
    QList<RGBA> m_colors;
};

}  // namespace qv::paint
