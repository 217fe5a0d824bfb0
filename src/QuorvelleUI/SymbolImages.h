#pragma once

#include <QString>
#include <QStringList>

class QColor;
class QIcon;
class QPainter;
class QPointF;

namespace qv::ui {

/// The suite's one table of symbol names: each maps to a freedesktop icon name, tried in the current icon
/// theme, and to a drawing of our own bundled as SVG, shown when the theme lacks the icon (a plain X11 session
/// has no platform theme at all). A symbol the table does not list has no image. New symbols go into this table
/// with their drawing; nothing else names icons.
struct SymbolImages {
    /// Every symbol the table lists, once each.
    static QStringList symbols();

    /// The freedesktop icon name of a symbol; empty when the table does not list it.
    static QString themeName(const QString& symbol);

    /// Whether the table carries a drawing of its own for the symbol: every symbol it lists.
    static bool hasBundledImage(const QString& symbol);

    /// The theme's icon, else the bundled drawing, else a null icon.
    static QIcon icon(const QString& symbol);

    /// Draws the symbol as a `pointSize` square centred on `centre`, in the one colour `colour` (its alpha
    /// included). Draws nothing when the symbol has no image. Returns whether it drew.
    static bool draw(QPainter& painter, const QString& symbol, const QPointF& centre, qreal pointSize,
                     const QColor& colour);
    /// The same with the table's own drawing alone, never the theme's: safe on any thread, since the theme's
    /// lookup is not.
    static bool drawBundled(QPainter& painter, const QString& symbol, const QPointF& centre, qreal pointSize,
                            const QColor& colour);
};

}  // namespace qv::ui
