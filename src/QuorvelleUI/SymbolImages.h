#pragma once

#include <QString>

class QColor;
class QIcon;
class QPainter;
class QPointF;

namespace qv::ui {

/// The suite's one table of symbol names: each maps to a freedesktop icon name, tried in the current icon
/// theme, and some to a drawing of our own bundled as SVG for themes that lack the icon. A symbol the table does
/// not list, or one that neither the theme nor the bundle can show, has no image. New symbols go into this
/// table; nothing else names icons.
struct SymbolImages {
    /// The freedesktop icon name of a symbol; empty when the table does not list it.
    static QString themeName(const QString& symbol);

    /// Whether the table carries a drawing of its own for the symbol.
    static bool hasBundledImage(const QString& symbol);

    /// The theme's icon, else the bundled drawing, else a null icon.
    static QIcon icon(const QString& symbol);

    /// Draws the symbol as a `pointSize` square centred on `centre`, in the one colour `colour` (its alpha
    /// included). Draws nothing when the symbol has no image. Returns whether it drew.
    static bool draw(QPainter& painter, const QString& symbol, const QPointF& centre, qreal pointSize,
                     const QColor& colour);
};

}  // namespace qv::ui
