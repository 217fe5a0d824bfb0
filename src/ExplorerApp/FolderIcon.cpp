#include "ExplorerApp/FolderIcon.h"

#include <cmath>
#include <mutex>

#include <QColor>
#include <QHash>
#include <QPainter>

#include "ExplorerApp/ExplorerIcons.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

namespace {

struct FolderIconStore {
    std::mutex lock;
    QHash<QString, QImage> images;
};

FolderIconStore& folderIconStore()
{
    static FolderIconStore store;
    return store;
}

int wholeFolderIconSize(qreal size)
{
    if (!std::isfinite(size))
        return 1;
    return int(std::clamp<qreal>(std::trunc(size), 1, FolderIcon::maximumSize));
}

}  // namespace

QColor FolderIcon::tintColour(explorer::FolderIconChoice::Tint tint)
{
    using Tint = explorer::FolderIconChoice::Tint;
    using ui::SystemColor;
    switch (tint) {
    case Tint::blue:
        return ui::SystemPalette::color(SystemColor::blue);
    case Tint::green:
        return ui::SystemPalette::color(SystemColor::green);
    case Tint::orange:
        return ui::SystemPalette::color(SystemColor::orange);
    case Tint::red:
        return ui::SystemPalette::color(SystemColor::red);
    case Tint::purple:
        return ui::SystemPalette::color(SystemColor::purple);
    case Tint::teal:
        return ui::SystemPalette::color(SystemColor::teal);
    case Tint::pink:
        return ui::SystemPalette::color(SystemColor::pink);
    case Tint::yellow:
        return ui::SystemPalette::color(SystemColor::yellow);
    case Tint::gray:
        return ui::SystemPalette::color(SystemColor::gray);
    case Tint::brown:
        return ui::SystemPalette::color(SystemColor::brown);
    }
    return ui::SystemPalette::color(SystemColor::blue);
}

QImage FolderIcon::draw(const explorer::FolderIconChoice& choice, qreal size)
{
    const int z = wholeFolderIconSize(std::isfinite(size) ? std::ceil(size) : size);
    QImage image(z, z, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ExplorerIcons::shared().folder().paint(&p, QRect(0, 0, z, z));
    ui::SymbolImages::draw(p, choice.symbol, QPointF(z * 0.5, z * 0.5 + 0.06 * z), 0.34 * z, tintColour(choice.tint));
    return image;
}

QImage FolderIcon::render(const explorer::FolderIconChoice& choice, qreal size)
{
    const int whole = wholeFolderIconSize(size);
    const QString key = choice.symbol + u'@' + QString::number(whole);
    FolderIconStore& store = folderIconStore();
    {
        const std::lock_guard lock(store.lock);
        if (const auto it = store.images.constFind(key); it != store.images.constEnd())
            return *it;
    }
    QImage image = draw(choice, whole);
    const std::lock_guard lock(store.lock);
    store.images.insert(key, image);
    return image;
}

qsizetype FolderIcon::cachedCount()
{
    FolderIconStore& store = folderIconStore();
    const std::lock_guard lock(store.lock);
    return store.images.size();
}

}  // namespace qv::explorerapp
