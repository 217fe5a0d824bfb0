#pragma once

#include <functional>
#include <optional>

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

class QPainter;

#include "PaintCore/BrushKind.h"
#include "PaintCore/BrushTip.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintToolKind.h"
#include "PaintCore/ShapeKind.h"
#include "PaintCore/ShapeTexture.h"

namespace qv::paintapp {

/// One path of a drawn glyph, in black ink: filled, or stroked with its own width.
struct GlyphMark {
    QPainterPath path;
    bool filled = false;
    qreal lineWidth = 1;
    qreal alpha = 1;
    /// White ink: it lightens the picture under it but adds nothing to the alpha of an opaque area.
    bool white = false;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    /// Dash and gap lengths in line widths; empty for a solid line.
    QList<qreal> dashes;
};

/// A glyph drawn in code: its size in points and its marks, in coordinates with y upwards unless `yDown`.
struct GlyphDrawing {
    QSizeF size;
    bool yDown = false;
    QList<GlyphMark> marks;
};

/// A template image: only its alpha counts. Its icon tints it with the label colour (dimmed when disabled) and
/// draws it afresh at whatever size and pixel ratio it is painted.
class Glyph {
public:
    Glyph() = default;
    explicit Glyph(GlyphDrawing drawing);
    /// A symbol image shown at `shownSize` centred in a square of `box`.
    Glyph(QIcon symbol, qreal box, qreal shownSize);

    bool isNull() const { return m_size.isEmpty(); }
    /// Natural size in points.
    QSizeF size() const { return m_size; }
    /// The drawing behind a drawn glyph; none for a symbol.
    const std::optional<GlyphDrawing>& drawing() const { return m_drawing; }
    /// The point size a symbol is shown at; none for a drawn glyph.
    std::optional<qreal> symbolPointSize() const;

    /// Paints the ink into `target` (scaled to it) in black, leaving colour to the caller's composition.
    void paintInk(QPainter& painter, const QRectF& target) const;
    /// The ink as alpha over transparent black, `scale` pixels per point.
    QImage mask(qreal scale = 1) const;
    QIcon icon() const;

private:
    QSizeF m_size;
    std::optional<GlyphDrawing> m_drawing;
    QIcon m_symbol;
    qreal m_shownSize = 0;
};

/// Every small icon of the paint window. Commands and tools show the symbol table's image when it has one;
/// shapes, the chevron and the menu samples are always drawn, in black ink.
class PaintGlyph final {
public:
    PaintGlyph() = delete;

    /// Where symbol images come from; a null icon means the symbol is missing.
    using SymbolLookup = std::function<QIcon(const QString& symbol)>;
    /// QuorvelleUI's symbol table.
    static SymbolLookup systemSymbols();
    /// A table without any symbol, so every command and tool shows its drawn glyph.
    static SymbolLookup noSymbols();

    static Glyph image(qv::paint::PaintCommand command, qreal pointSize, const SymbolLookup& symbols = systemSymbols());
    static Glyph image(qv::paint::PaintToolKind tool, qreal pointSize, const SymbolLookup& symbols = systemSymbols());
    static Glyph image(qv::paint::ShapeKind shape, qreal pointSize);
    /// The 9 x 9 down-pointing menu arrow.
    static Glyph chevron();
    static Glyph thicknessSample(int thickness, qreal width);
    static Glyph brushSample(qv::paint::BrushKind kind, qreal width);
    static Glyph tipSample(qv::paint::BrushTip tip);
    static Glyph textureSample(qv::paint::ShapeTexture texture);

    /// The symbol of that name fitted into a square of `pointSize`; none when it is missing.
    static std::optional<Glyph> symbol(const QString& name, qreal pointSize,
                                       const SymbolLookup& symbols = systemSymbols());
    /// The point size a symbol is shown at in a box of `pointSize`: smaller, in half points, while its measured
    /// size exceeds the box.
    static qreal fittedPointSize(const QIcon& symbol, qreal pointSize);

    /// Line width of outline glyphs of side `side`: 1.25 points per 16, never under 1.
    static qreal lineWidth(qreal side);
};

}  // namespace qv::paintapp
