#include "QuorvelleUI/SymbolImages.h"

#include <array>
#include <cmath>
#include <string_view>

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The drawings live in a static library: the resource has to be pulled in by name.
static void initSymbolsResource()
{
    Q_INIT_RESOURCE(QuorvelleUISymbols);
}

namespace qv::ui {

namespace {

struct SymbolEntry {
    std::string_view symbol;
    std::string_view themeName;
    bool bundled;
};

constexpr std::array kSymbols{
    SymbolEntry{"macwindow", "preferences-system-windows", true},
    SymbolEntry{"arrow.up.left.and.arrow.down.right", "view-fullscreen", true},
    SymbolEntry{"minus", "list-remove", true},
    SymbolEntry{"xmark", "window-close", true},
    SymbolEntry{"xmark.circle.fill", "window-close", true},
    SymbolEntry{"power", "system-shutdown", true},
    SymbolEntry{"chevron.up", "go-up", true},
    SymbolEntry{"chevron.down", "go-down", true},
    SymbolEntry{"record.circle", "media-record", false},
    SymbolEntry{"gearshape", "preferences-system", true},
    SymbolEntry{"keyboard", "input-keyboard", true},
    SymbolEntry{"arrow.down.circle", "system-software-update", true},
    SymbolEntry{"info.circle", "help-about", true},
    SymbolEntry{"rectangle.3.group", "view-grid", true},
    SymbolEntry{"checkmark.circle.fill", "emblem-ok", false},
    SymbolEntry{"exclamationmark.triangle.fill", "dialog-warning", false},
    SymbolEntry{"xmark.circle.fill", "dialog-error", true},
    // The paint program's commands and tools; chevrons for its menus and ribbon.
    SymbolEntry{"chevron.left", "go-previous", true},
    SymbolEntry{"chevron.right", "go-next", true},
    SymbolEntry{"doc", "document-new", true},
    SymbolEntry{"folder", "document-open", true},
    SymbolEntry{"square.and.arrow.down", "document-save", false},
    SymbolEntry{"square.and.arrow.down.on.square", "document-save-as", false},
    SymbolEntry{"clock", "document-open-recent", false},
    SymbolEntry{"trash", "user-trash", true},
    SymbolEntry{"printer", "document-print", true},
    SymbolEntry{"doc.badge.gearshape", "document-page-setup", false},
    SymbolEntry{"arrow.uturn.backward", "edit-undo", true},
    SymbolEntry{"arrow.uturn.forward", "edit-redo", true},
    SymbolEntry{"paintpalette", "preferences-desktop-color", false},
    SymbolEntry{"eyedropper", "color-select", true},
    SymbolEntry{"doc.on.clipboard", "edit-paste", true},
    SymbolEntry{"scissors", "edit-cut", true},
    SymbolEntry{"doc.on.doc", "edit-copy", true},
    SymbolEntry{"rectangle.dashed", "edit-select", true},
    SymbolEntry{"lasso", "edit-select-lasso", false},
    SymbolEntry{"rectangle.dashed.badge.record", "edit-select-all", false},
    SymbolEntry{"arrow.2.squarepath", "edit-select-invert", false},
    SymbolEntry{"xmark.rectangle", "edit-delete", false},
    SymbolEntry{"crop", "transform-crop", true},
    SymbolEntry{"arrow.up.left.and.arrow.down.right.square", "transform-scale", false},
    SymbolEntry{"arrow.down.right.and.arrow.up.left.square", "zoom-fit-best", false},
    SymbolEntry{"rotate.right", "object-rotate-right", false},
    SymbolEntry{"rotate.left", "object-rotate-left", false},
    SymbolEntry{"arrow.up.and.down.righttriangle.up.righttriangle.down", "object-flip-vertical", false},
    SymbolEntry{"arrow.left.and.right.righttriangle.left.righttriangle.right", "object-flip-horizontal", false},
    SymbolEntry{"plus.magnifyingglass", "zoom-in", true},
    SymbolEntry{"minus.magnifyingglass", "zoom-out", true},
    SymbolEntry{"1.magnifyingglass", "zoom-original", false},
    SymbolEntry{"magnifyingglass", "edit-find", true},
    SymbolEntry{"ruler", "measure", true},
    SymbolEntry{"grid", "view-grid", true},
    SymbolEntry{"rectangle.split.1x2", "view-split-top-bottom", false},
    SymbolEntry{"arrow.down.right.and.arrow.up.left", "view-restore", false},
    SymbolEntry{"dot.squareshape.split.2x2", "snap-nodes-cusp", false},
    SymbolEntry{"rectangle.on.rectangle.slash", "edit-select-none", false},
    SymbolEntry{"bolt", "battery-full-charging", false},
    SymbolEntry{"hourglass", "appointment-soon", false},
    SymbolEntry{"battery.25", "battery-low", false},
    SymbolEntry{"battery.50", "battery-good", false},
    SymbolEntry{"powerplug", "ac-adapter", false},
    SymbolEntry{"thermometer.high", "temperature-warm", false},
    SymbolEntry{"eraser", "draw-eraser", true},
    SymbolEntry{"pencil", "draw-freehand", true},
    SymbolEntry{"paintbrush", "draw-brush", false},
    SymbolEntry{"paintbrush.pointed", "draw-brush", true},
    SymbolEntry{"textformat", "draw-text", true},
    SymbolEntry{"line.diagonal", "draw-line", true},
    SymbolEntry{"point.topleft.down.to.point.bottomright.curvepath", "draw-bezier-curves", false},
    SymbolEntry{"rectangle", "draw-rectangle", true},
    SymbolEntry{"oval", "draw-ellipse", true},
    SymbolEntry{"pentagon", "draw-polygon", true},
    SymbolEntry{"aqi.medium", "draw-spray", false},
    SymbolEntry{"star", "draw-star", true},
    // The clipboard history's kinds and its pin.
    SymbolEntry{"text.alignleft", "format-justify-left", false},
    SymbolEntry{"link", "insert-link", false},
    SymbolEntry{"photo", "image-x-generic", false},
    SymbolEntry{"exclamationmark.triangle", "dialog-warning", false},
    SymbolEntry{"pin.fill", "window-pin", false},
    // The agent's modules (keep-awake's "bolt" is above); the agent carries drawings under these icon names.
    SymbolEntry{"rectangle.split.2x1", "view-split-left-right", false},
    SymbolEntry{"rectangle.on.rectangle", "window-duplicate", false},
    SymbolEntry{"dock.rectangle", "user-desktop", false},
};

const SymbolEntry* entry(const QString& symbol)
{
    for (const SymbolEntry& e : kSymbols)
        if (symbol == QLatin1StringView(e.symbol.data(), qsizetype(e.symbol.size())))
            return &e;
    return nullptr;
}

QString bundledPath(const SymbolEntry& e)
{
    return QStringLiteral(":/quorvelle/symbols/") + QLatin1StringView(e.symbol.data(), qsizetype(e.symbol.size()))
           + QStringLiteral(".svg");
}

QIcon renderBundled(const SymbolEntry& e)
{
    static const bool loaded = [] {
        initSymbolsResource();
        return true;
    }();
    Q_UNUSED(loaded);
    QSvgRenderer renderer(bundledPath(e));
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (int side : {8, 12, 16, 24, 32, 48, 64, 96}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, side, side));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Rendered once per symbol: the drawings never change while the program runs. GUI thread only.
QIcon bundledIcon(const SymbolEntry& e)
{
    static QHash<const SymbolEntry*, QIcon> rendered;
    auto it = rendered.find(&e);
    if (it == rendered.end())
        it = rendered.insert(&e, renderBundled(e));
    return *it;
}

}  // namespace

QString SymbolImages::themeName(const QString& symbol)
{
    const SymbolEntry* e = entry(symbol);
    return e ? QString::fromLatin1(e->themeName.data(), qsizetype(e->themeName.size())) : QString();
}

bool SymbolImages::hasBundledImage(const QString& symbol)
{
    const SymbolEntry* e = entry(symbol);
    return e && e->bundled;
}

QIcon SymbolImages::icon(const QString& symbol)
{
    const SymbolEntry* e = entry(symbol);
    if (!e)
        return {};
    QIcon themed = QIcon::fromTheme(themeName(symbol));
    if (!themed.isNull())
        return themed;
    return e->bundled ? bundledIcon(*e) : QIcon();
}

bool SymbolImages::draw(QPainter& painter, const QString& symbol, const QPointF& centre, qreal pointSize,
                        const QColor& colour)
{
    if (!(pointSize > 0) || !std::isfinite(pointSize))
        return false;
    const QIcon symbolIcon = icon(symbol);
    if (symbolIcon.isNull())
        return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = std::max(1, int(std::ceil(std::min<qreal>(pointSize, 4096) * ratio)));
    // One colour over the icon's shape, as a palette of one colour would give.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        symbolIcon.paint(&p, QRect(0, 0, pixels, pixels));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), colour);
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QRectF(centre.x() - pointSize * 0.5, centre.y() - pointSize * 0.5, pointSize, pointSize), image);
    return true;
}

}  // namespace qv::ui
