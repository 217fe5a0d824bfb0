#include "QuorvelleUI/SymbolImages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string_view>

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QSvgRenderer>

// The drawings live in a static library: the resource has to be pulled in by name.
static void initSymbolsResource()
{
    Q_INIT_RESOURCE(QuorvelleUISymbols);
}

namespace qv::ui {

namespace {

// Every symbol has a drawing of its own: a plain X11 session has no platform theme, and the icon theme it
// falls back on lacks most of these names.
struct SymbolEntry {
    std::string_view symbol;
    std::string_view themeName;
};

constexpr std::array kSymbols{
    SymbolEntry{"macwindow", "preferences-system-windows"},
    SymbolEntry{"arrow.up.left.and.arrow.down.right", "view-fullscreen"},
    SymbolEntry{"minus", "list-remove"},
    SymbolEntry{"xmark", "window-close"},
    SymbolEntry{"xmark.circle.fill", "window-close"},
    SymbolEntry{"power", "system-shutdown"},
    SymbolEntry{"chevron.up", "go-up"},
    SymbolEntry{"chevron.down", "go-down"},
    SymbolEntry{"record.circle", "media-record"},
    SymbolEntry{"gearshape", "preferences-system"},
    SymbolEntry{"keyboard", "input-keyboard"},
    SymbolEntry{"arrow.down.circle", "system-software-update"},
    SymbolEntry{"info.circle", "help-about"},
    SymbolEntry{"rectangle.3.group", "view-grid"},
    SymbolEntry{"checkmark.circle.fill", "emblem-ok"},
    SymbolEntry{"exclamationmark.triangle.fill", "dialog-warning"},
    SymbolEntry{"xmark.circle.fill", "dialog-error"},
    // The paint program's commands and tools; chevrons for its menus and ribbon.
    SymbolEntry{"chevron.left", "go-previous"},
    SymbolEntry{"chevron.right", "go-next"},
    SymbolEntry{"doc", "document-new"},
    SymbolEntry{"folder", "document-open"},
    SymbolEntry{"square.and.arrow.down", "document-save"},
    SymbolEntry{"square.and.arrow.down.on.square", "document-save-as"},
    SymbolEntry{"clock", "document-open-recent"},
    SymbolEntry{"trash", "user-trash"},
    SymbolEntry{"printer", "document-print"},
    SymbolEntry{"doc.badge.gearshape", "document-page-setup"},
    SymbolEntry{"arrow.uturn.backward", "edit-undo"},
    SymbolEntry{"arrow.uturn.forward", "edit-redo"},
    SymbolEntry{"paintpalette", "preferences-desktop-color"},
    SymbolEntry{"eyedropper", "color-select"},
    SymbolEntry{"doc.on.clipboard", "edit-paste"},
    SymbolEntry{"scissors", "edit-cut"},
    SymbolEntry{"doc.on.doc", "edit-copy"},
    SymbolEntry{"rectangle.dashed", "edit-select"},
    SymbolEntry{"lasso", "edit-select-lasso"},
    SymbolEntry{"rectangle.dashed.badge.record", "edit-select-all"},
    SymbolEntry{"arrow.2.squarepath", "edit-select-invert"},
    SymbolEntry{"xmark.rectangle", "edit-delete"},
    SymbolEntry{"crop", "transform-crop"},
    SymbolEntry{"arrow.up.left.and.arrow.down.right.square", "transform-scale"},
    SymbolEntry{"arrow.down.right.and.arrow.up.left.square", "zoom-fit-best"},
    SymbolEntry{"rotate.right", "object-rotate-right"},
    SymbolEntry{"rotate.left", "object-rotate-left"},
    SymbolEntry{"arrow.up.and.down.righttriangle.up.righttriangle.down", "object-flip-vertical"},
    SymbolEntry{"arrow.left.and.right.righttriangle.left.righttriangle.right", "object-flip-horizontal"},
    SymbolEntry{"plus.magnifyingglass", "zoom-in"},
    SymbolEntry{"minus.magnifyingglass", "zoom-out"},
    SymbolEntry{"1.magnifyingglass", "zoom-original"},
    SymbolEntry{"magnifyingglass", "edit-find"},
    SymbolEntry{"ruler", "measure"},
    SymbolEntry{"grid", "view-grid"},
    SymbolEntry{"rectangle.split.1x2", "view-split-top-bottom"},
    SymbolEntry{"arrow.down.right.and.arrow.up.left", "view-restore"},
    SymbolEntry{"dot.squareshape.split.2x2", "snap-nodes-cusp"},
    SymbolEntry{"rectangle.on.rectangle.slash", "edit-select-none"},
    SymbolEntry{"bolt", "battery-full-charging"},
    SymbolEntry{"hourglass", "appointment-soon"},
    SymbolEntry{"battery.25", "battery-low"},
    SymbolEntry{"battery.50", "battery-good"},
    SymbolEntry{"powerplug", "ac-adapter"},
    SymbolEntry{"thermometer.high", "temperature-warm"},
    SymbolEntry{"eraser", "draw-eraser"},
    SymbolEntry{"pencil", "draw-freehand"},
    SymbolEntry{"paintbrush", "draw-brush"},
    SymbolEntry{"paintbrush.pointed", "draw-brush"},
    SymbolEntry{"textformat", "draw-text"},
    SymbolEntry{"line.diagonal", "draw-line"},
    SymbolEntry{"point.topleft.down.to.point.bottomright.curvepath", "draw-bezier-curves"},
    SymbolEntry{"rectangle", "draw-rectangle"},
    SymbolEntry{"oval", "draw-ellipse"},
    SymbolEntry{"pentagon", "draw-polygon"},
    SymbolEntry{"aqi.medium", "draw-spray"},
    SymbolEntry{"star", "draw-star"},
    // The clipboard history's kinds and its pin.
    SymbolEntry{"text.alignleft", "format-justify-left"},
    SymbolEntry{"link", "insert-link"},
    SymbolEntry{"photo", "image-x-generic"},
    SymbolEntry{"exclamationmark.triangle", "dialog-warning"},
    SymbolEntry{"pin.fill", "window-pin"},
    SymbolEntry{"minus.circle", "list-remove"},
    // The agent's modules, in its preferences' sidebar.
    SymbolEntry{"rectangle.split.2x1", "view-split-left-right"},
    SymbolEntry{"rectangle.on.rectangle", "window-duplicate"},
    SymbolEntry{"dock.rectangle", "preferences-desktop"},
    // The explorer's known folders, the folder icons a user can pick, its generic items and the link badge.
    SymbolEntry{"house.fill", "user-home"},
    SymbolEntry{"square.grid.2x2.fill", "applications-all"},
    SymbolEntry{"display", "user-desktop"},
    SymbolEntry{"doc.text.fill", "x-office-document"},
    SymbolEntry{"arrow.down", "folder-download"},
    SymbolEntry{"film.fill", "video-x-generic"},
    SymbolEntry{"photo.fill", "image-x-generic"},
    SymbolEntry{"music.note", "audio-x-generic"},
    SymbolEntry{"person.2.fill", "folder-publicshare"},
    SymbolEntry{"arrow.down.circle.fill", "go-down"},
    SymbolEntry{"star.fill", "starred"},
    SymbolEntry{"heart.fill", "emblem-favorite"},
    SymbolEntry{"briefcase.fill", "applications-office"},
    SymbolEntry{"book.fill", "accessories-dictionary"},
    SymbolEntry{"gamecontroller.fill", "applications-games"},
    SymbolEntry{"wrench.and.screwdriver.fill", "applications-engineering"},
    SymbolEntry{"lock.fill", "system-lock-screen"},
    SymbolEntry{"archivebox.fill", "package-x-generic"},
    SymbolEntry{"graduationcap.fill", "applications-education"},
    SymbolEntry{"folder.fill", "folder"},
    SymbolEntry{"doc.fill", "text-x-generic"},
    SymbolEntry{"arrowshape.turn.up.right.circle.fill", "emblem-symbolic-link"},
    // The explorer's commands: its command bar, ribbon, menus and status bar.
    SymbolEntry{"archivebox", "package-x-generic"},
    SymbolEntry{"arrow.clockwise", "view-refresh"},
    SymbolEntry{"arrow.left.and.right", "zoom-fit-width"},
    SymbolEntry{"arrow.up", "go-up"},
    SymbolEntry{"arrow.up.arrow.down", "view-sort"},
    SymbolEntry{"arrow.uturn.left.circle", "edit-undo"},
    SymbolEntry{"arrowshape.turn.up.right", "emblem-symbolic-link"},
    SymbolEntry{"arrowshape.turn.up.right.circle", "emblem-symbolic-link"},
    SymbolEntry{"checkmark.circle", "emblem-ok"},
    SymbolEntry{"checkmark.square", "checkbox-checked"},
    SymbolEntry{"circle", "radio"},
    SymbolEntry{"circle.lefthalf.filled", "contrast"},
    SymbolEntry{"doc.badge.plus", "document-new"},
    SymbolEntry{"doc.plaintext", "text-x-generic"},
    SymbolEntry{"doc.text", "x-office-document"},
    SymbolEntry{"eject", "media-eject"},
    SymbolEntry{"ellipsis.circle", "view-more"},
    SymbolEntry{"eye", "view-visible"},
    SymbolEntry{"eye.slash", "view-hidden"},
    SymbolEntry{"folder.badge.plus", "folder-new"},
    SymbolEntry{"gearshape.2", "preferences-system"},
    SymbolEntry{"info.square", "help-about"},
    SymbolEntry{"list.bullet", "view-list-details"},
    SymbolEntry{"list.bullet.rectangle", "view-list-text"},
    SymbolEntry{"macwindow.badge.plus", "window-new"},
    SymbolEntry{"photo.on.rectangle", "image-x-generic"},
    SymbolEntry{"photo.on.rectangle.angled", "preferences-desktop-wallpaper"},
    SymbolEntry{"play.circle", "media-playback-start"},
    SymbolEntry{"play.rectangle", "media-playback-start"},
    SymbolEntry{"plus.circle", "list-add"},
    SymbolEntry{"plus.square", "list-add"},
    SymbolEntry{"plus.square.on.square", "tab-new"},
    SymbolEntry{"rectangle.bottomthird.inset.filled", "view-split-top-bottom"},
    SymbolEntry{"rectangle.grid.1x2", "view-split-top-bottom"},
    SymbolEntry{"sidebar.left", "view-left-pane"},
    SymbolEntry{"sidebar.right", "view-right-pane"},
    SymbolEntry{"square", "checkbox"},
    SymbolEntry{"square.and.arrow.up", "document-share"},
    SymbolEntry{"square.grid.2x2", "view-grid"},
    SymbolEntry{"square.grid.3x3", "view-grid"},
    SymbolEntry{"square.grid.4x3.fill", "view-grid"},
    SymbolEntry{"star.slash", "non-starred"},
    SymbolEntry{"terminal", "utilities-terminal"},
    SymbolEntry{"text.below.photo", "view-list-icons"},
    SymbolEntry{"text.bubble", "dialog-messages"},
    SymbolEntry{"trash.circle", "user-trash"},
    SymbolEntry{"trash.slash", "edit-delete-shred"},
    SymbolEntry{"wand.and.stars", "tools-wizard"},
    SymbolEntry{"xmark.square", "window-close"},
    // The explorer's navigation tree: a phone's own row and This computer.
    SymbolEntry{"smartphone", "phone"},
    SymbolEntry{"desktopcomputer", "computer"},
    // The text editor's module in the agent's preferences.
    SymbolEntry{"note.text", "accessories-text-editor"},
    // The explorer pane's trash access not yet known.
    SymbolEntry{"questionmark.circle.fill", "dialog-question"},
    // The phones pane's states not known yet.
    SymbolEntry{"questionmark.circle", "dialog-question"},
    // The explorer window's toolbar: back and forward, drawn as the left and right chevrons.
    SymbolEntry{"chevron.backward", "go-previous"},
    SymbolEntry{"chevron.forward", "go-next"},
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

// The sides a bundled drawing comes in, as a theme's icon would.
constexpr std::array kBundledSides{8, 12, 16, 24, 32, 48, 64, 96};

// A bundled drawing, rendered at each of its sides only when a size that needs it is first asked for: a window
// shows a few sizes of its symbols, and rendering every side of every symbol as its controls were made held the
// first frame back. The rendered sides go into a pixmap icon, which picks among them, and makes the disabled and
// selected looks, as before. Locked, since the explorer's folder icons are drawn on worker threads too.
class BundledIconEngine final : public QIconEngine {
public:
    explicit BundledIconEngine(QString path) : m_path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const std::lock_guard guard(m_lock);
        render(QSizeF(rect.size() * ratio).toSize());
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const std::lock_guard guard(m_lock);
        render(size);
        return m_icon.pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const std::lock_guard guard(m_lock);
        render(size);
        return m_icon.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kBundledSides)
            sizes.append(QSize(side, side));
        return sizes;
    }
    // Pixmaps need a GUI application: without one there is nothing to show, as a pixmap icon would be empty.
    bool isNull() override { return qGuiApp == nullptr; }
    QString key() const override { return QStringLiteral("QuorvelleBundledSymbol"); }
    QIconEngine* clone() const override { return new BundledIconEngine(m_path); }

private:
    // The side a pixmap icon holding every side would pick for `size`: the smallest whose area is at least the
    // size's, else the largest.
    static int sideFor(const QSize& size)
    {
        const qint64 area = qint64(size.width()) * size.height();
        for (int side : kBundledSides)
            if (qint64(side) * side >= area)
                return side;
        return kBundledSides.back();
    }
    void render(const QSize& size)
    {
        const int side = sideFor(size);
        const auto index = size_t(std::find(kBundledSides.begin(), kBundledSides.end(), side) - kBundledSides.begin());
        if (m_rendered[index])
            return;
        m_rendered[index] = true;
        QSvgRenderer renderer(m_path);
        if (!renderer.isValid())
            return;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, side, side));
        p.end();
        m_icon.addPixmap(QPixmap::fromImage(image));
    }

    const QString m_path;
    std::mutex m_lock;
    std::array<bool, kBundledSides.size()> m_rendered{};
    QIcon m_icon;
};

QIcon renderBundled(const SymbolEntry& e)
{
    static const bool loaded = [] {
        initSymbolsResource();
        return true;
    }();
    Q_UNUSED(loaded);
    if (!QFile::exists(bundledPath(e)))
        return {};
    return QIcon(new BundledIconEngine(bundledPath(e)));
}

// One icon per symbol: the drawings never change while the program runs.
QIcon bundledIcon(const SymbolEntry& e)
{
    static std::mutex lock;
    static QHash<const SymbolEntry*, QIcon> rendered;
    const std::lock_guard guard(lock);
    auto it = rendered.find(&e);
    if (it == rendered.end())
        it = rendered.insert(&e, renderBundled(e));
    return *it;
}

// The current theme's icon of that name, or a null icon. A theme lacks most of the names, and each lookup that
// finds nothing walks its folders again: a name the theme lacked is not looked up again while it stays the theme.
QIcon themedIcon(const QString& name)
{
    static std::mutex lock;
    static QString theme;
    static QSet<QString> missing;
    const QString current = QIcon::themeName();
    {
        const std::lock_guard guard(lock);
        if (current != theme) {
            theme = current;
            missing.clear();
        }
        if (missing.contains(name))
            return {};
    }
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) {
        const std::lock_guard guard(lock);
        if (theme == current)
            missing.insert(name);
    }
    return icon;
}

}  // namespace

QStringList SymbolImages::symbols()
{
    QStringList names;
    for (const SymbolEntry& e : kSymbols) {
        const QString name = QString::fromLatin1(e.symbol.data(), qsizetype(e.symbol.size()));
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString SymbolImages::themeName(const QString& symbol)
{
    const SymbolEntry* e = entry(symbol);
    return e ? QString::fromLatin1(e->themeName.data(), qsizetype(e->themeName.size())) : QString();
}

bool SymbolImages::hasBundledImage(const QString& symbol)
{
    return entry(symbol) != nullptr;
}

QIcon SymbolImages::icon(const QString& symbol)
{
    const SymbolEntry* e = entry(symbol);
    if (!e)
        return {};
    QIcon themed = themedIcon(themeName(symbol));
    if (!themed.isNull())
        return themed;
    return bundledIcon(*e);
}

bool SymbolImages::drawBundled(QPainter& painter, const QString& symbol, const QPointF& centre, qreal pointSize,
                               const QColor& colour)
{
    const SymbolEntry* e = entry(symbol);
    if (!e || !(pointSize > 0) || !std::isfinite(pointSize))
        return false;
    static const bool loaded = [] {
        initSymbolsResource();
        return true;
    }();
    Q_UNUSED(loaded);
    QSvgRenderer renderer(bundledPath(*e));
    if (!renderer.isValid())
        return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = std::max(1, int(std::ceil(std::min<qreal>(pointSize, 4096) * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, pixels, pixels));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), colour);
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QRectF(centre.x() - pointSize * 0.5, centre.y() - pointSize * 0.5, pointSize, pointSize), image);
    return true;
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
