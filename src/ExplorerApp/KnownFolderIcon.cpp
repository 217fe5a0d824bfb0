#include "ExplorerApp/KnownFolderIcon.h"

#include <cmath>
#include <mutex>

#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ExplorerCore/BoundedCache.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::explorerapp {

using explorer::KnownFolder;

namespace {

struct KnownFolderRasterKey {
    KnownFolder kind;
    int points;
    int scale;
    bool operator==(const KnownFolderRasterKey&) const = default;
};

struct KnownFolderRasterKeyHash {
    size_t operator()(const KnownFolderRasterKey& key) const
    {
        return qHashMulti(0, int(key.kind), key.points, key.scale);
    }
};

struct KnownFolderStores {
    std::mutex imagesLock;
    QHash<int, QIcon> images;
    std::mutex rastersLock;
    explorer::BoundedCache<KnownFolderRasterKey, QImage, KnownFolderRasterKeyHash> rasters{
        KnownFolderIcon::rasterLimit};
};

KnownFolderStores& knownFolderStores()
{
    static KnownFolderStores stores;
    return stores;
}

// Painted at draw time, so the icon stays sharp at every size and scale it meets.
class KnownFolderIconEngine final : public QIconEngine {
public:
    explicit KnownFolderIconEngine(KnownFolder kind) : m_kind(kind) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        if (!painter || rect.isEmpty())
            return;
        // The device transform holds the device's pixel ratio already.
        const QTransform t = painter->deviceTransform();
        const int scale = KnownFolderIcon::deviceScale(std::hypot(t.m11(), t.m12()));
        // The folder is square: the largest square centred in the rectangle.
        const int side = std::min(rect.width(), rect.height());
        const QImage bitmap = KnownFolderIcon::raster(m_kind, side, scale);
        if (bitmap.isNull())
            return;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(
            QRectF(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side),
            bitmap);
        painter->restore();
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        // The size comes in device pixels.
        const int factor = KnownFolderIcon::deviceScale(scale);
        const QImage bitmap =
            KnownFolderIcon::raster(m_kind, qreal(std::min(size.width(), size.height())) / factor, factor);
        return bitmap.isNull() ? QPixmap() : QPixmap::fromImage(bitmap);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
        }
        return QPixmap::fromImage(std::move(image));
    }

    QIconEngine* clone() const override { return new KnownFolderIconEngine(m_kind); }
    QString key() const override { return QStringLiteral("KnownFolderIcon"); }

private:
    KnownFolder m_kind;
};

QColor blendedKnownFolderColour(const QColor& colour, const QColor& towards, qreal fraction)
{
    if (!colour.isValid())
        return colour;
    const auto mix = [fraction](float a, float b) { return a + (b - a) * float(fraction); };
    return QColor::fromRgbF(mix(colour.redF(), towards.redF()), mix(colour.greenF(), towards.greenF()),
                            mix(colour.blueF(), towards.blueF()), colour.alphaF());
}

// A soft shadow under a shape: the shape in the shadow colour, offset and spread over a few faint copies.
void paintKnownFolderShadow(QPainter& p, const QPainterPath& shape, QPointF offset, qreal blur, qreal alpha)
{
    constexpr int steps = 4;
    for (int i = steps; i >= 1; --i) {
        const qreal spread = blur * i / steps;
        QPainterPathStroker stroker;
        stroker.setWidth(spread * 2);
        QPainterPath grown = shape.united(stroker.createStroke(shape));
        p.fillPath(grown.translated(offset), QColor::fromRgbF(0, 0, 0, float(alpha / steps)));
    }
}

// Paints the folder at side s in a Qt frame (y downwards); the measures are taken from a frame with y upwards,
// whose y becomes s - y.
void paintKnownFolder(QPainter& p, const KnownFolderIcon::Style& style, qreal s)
{
    const bool compact = s <= KnownFolderIcon::compactLimit;
    const qreal e = compact ? 0 : 0.05 * s;
    const qreal f = compact ? 0.09 * s : 0.14 * s;
    const qreal h = compact ? 0.91 * s : 0.86 * s;
    const qreal r = compact ? 0.11 * s : 0.075 * s;
    const qreal g = s - 2 * e;
    const qreal l = h - f;
    const qreal m = 0.14 * l;
    const qreal lowered = (compact ? 1.5 : 1.9) * m;
    const auto flipped = [s](qreal x, qreal y, qreal w, qreal height) { return QRectF(x, s - y - height, w, height); };

    QPainterPath back;
    back.addRoundedRect(flipped(e, f, g, l - m), r, r);
    QPainterPath tab;
    tab.addRoundedRect(flipped(e, h - 2 * m, 0.44 * g, 2 * m), r, r);
    back = back.united(tab);
    if (!compact)
        paintKnownFolderShadow(p, back, QPointF(0, 0.012 * s), 0.02 * s, 0.28);
    p.fillPath(back, blendedKnownFolderColour(style.colour, Qt::black, 0.28));

    const QRectF front = flipped(e, f, g, l - lowered);
    QPainterPath frontPath;
    frontPath.addRoundedRect(front, r, r);
    QLinearGradient gradient(front.topLeft(), front.bottomLeft());
    gradient.setColorAt(0, blendedKnownFolderColour(style.colour, Qt::white, 0.14));
    gradient.setColorAt(1, blendedKnownFolderColour(style.colour, Qt::black, 0.06));
    p.fillPath(frontPath, gradient);

    if (!compact) {
        p.save();
        p.setClipPath(frontPath);
        p.fillRect(QRectF(front.left(), front.top(), front.width(), std::max(0.008 * s, 0.5)),
                   QColor::fromRgbF(1, 1, 1, 0.35f));
        p.restore();
    }

    const qreal glyph = std::min(0.78 * front.width(), (compact ? 0.84 : 0.72) * front.height());
    if (!compact) {
        // The glyph's shadow: the same symbol in translucent black, a little lower.
        ui::SymbolImages::drawBundled(p, style.symbol, front.center() + QPointF(0, 0.006 * s), glyph,
                                      QColor::fromRgbF(0, 0, 0, 0.22f));
    }
    ui::SymbolImages::drawBundled(p, style.symbol, front.center(), glyph, Qt::white);
}

}  // namespace

KnownFolderIcon::Style KnownFolderIcon::style(KnownFolder kind)
{
    switch (kind) {
    case KnownFolder::home:
        return {u"house.fill"_qs, QColor(91, 107, 127)};
    case KnownFolder::applications:
        return {u"square.grid.2x2.fill"_qs, QColor(90, 82, 213)};
    case KnownFolder::desktop:
        return {u"display"_qs, QColor(11, 143, 163)};
    case KnownFolder::documents:
        return {u"doc.text.fill"_qs, QColor(36, 114, 232)};
    case KnownFolder::downloads:
        return {u"arrow.down"_qs, QColor(30, 150, 80)};
    case KnownFolder::movies:
        return {u"film.fill"_qs, QColor(143, 63, 217)};
    case KnownFolder::pictures:
        return {u"photo.fill"_qs, QColor(217, 52, 111)};
    case KnownFolder::music:
        return {u"music.note"_qs, QColor(223, 90, 18)};
    case KnownFolder::publicFolder:
        return {u"person.2.fill"_qs, QColor(183, 121, 31)};
    }
    return {u"folder.fill"_qs, QColor(91, 107, 127)};
}

QIcon KnownFolderIcon::image(KnownFolder kind)
{
    KnownFolderStores& stores = knownFolderStores();
    const std::lock_guard lock(stores.imagesLock);
    auto it = stores.images.find(int(kind));
    if (it == stores.images.end())
        it = stores.images.insert(int(kind), QIcon(new KnownFolderIconEngine(kind)));
    return *it;
}

int KnownFolderIcon::deviceScale(qreal transformScale)
{
    if (!std::isfinite(transformScale) || transformScale < 2)
        return 1;
    return int(std::min<qreal>(std::ceil(transformScale), maximumScale));
}

QImage KnownFolderIcon::raster(KnownFolder kind, qreal points, int scale)
{
    const int whole = std::isfinite(points) ? int(std::clamp<qreal>(std::ceil(points), 1, maximumPoints)) : 1;
    const int boundedScale = std::clamp(scale, 1, maximumScale);
    const KnownFolderRasterKey key{kind, whole, boundedScale};
    KnownFolderStores& stores = knownFolderStores();
    {
        const std::lock_guard lock(stores.rastersLock);
        if (auto cached = stores.rasters.value(key))
            return *cached;
    }
    QImage bitmap = render(kind, whole, boundedScale);
    if (bitmap.isNull())
        return bitmap;
    const std::lock_guard lock(stores.rastersLock);
    stores.rasters.insert(bitmap, key);
    return bitmap;
}

QImage KnownFolderIcon::render(KnownFolder kind, int points, int scale)
{
    const int side = std::clamp(points, 1, maximumPoints) * std::clamp(scale, 1, maximumScale);
    QImage bitmap(side, side, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return bitmap;
    bitmap.fill(Qt::transparent);
    bitmap.setDevicePixelRatio(std::clamp(scale, 1, maximumScale));
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintKnownFolder(p, style(kind), std::clamp(points, 1, maximumPoints));
    return bitmap;
}

bool KnownFolderIcon::hasRaster(KnownFolder kind, int points, int scale)
{
    KnownFolderStores& stores = knownFolderStores();
    const std::lock_guard lock(stores.rastersLock);
    // A look that counts as a use; tests ask it right after drawing.
    return stores.rasters.value(KnownFolderRasterKey{kind, points, scale}).has_value();
}

qsizetype KnownFolderIcon::cachedRasterCount()
{
    KnownFolderStores& stores = knownFolderStores();
    const std::lock_guard lock(stores.rastersLock);
    return stores.rasters.count();
}

}  // namespace qv::explorerapp
