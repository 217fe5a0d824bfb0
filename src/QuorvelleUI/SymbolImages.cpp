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
    SymbolEntry{"chevron.up", "go-up", false},
    SymbolEntry{"chevron.down", "go-down", false},
    SymbolEntry{"record.circle", "media-record", false},
    SymbolEntry{"gearshape", "preferences-system", true},
    SymbolEntry{"keyboard", "input-keyboard", true},
    SymbolEntry{"arrow.down.circle", "system-software-update", true},
    SymbolEntry{"info.circle", "help-about", true},
    SymbolEntry{"rectangle.3.group", "view-grid", true},
    SymbolEntry{"checkmark.circle.fill", "emblem-ok", false},
    SymbolEntry{"exclamationmark.triangle.fill", "dialog-warning", false},
    SymbolEntry{"xmark.circle.fill", "dialog-error", false},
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
