// qvctl grid: the thumbnail grid's layout, hit tests, hover buttons, cell parts and scrolling host, computed
// without a display. Every answer is printed one value per line; rectangles as "X Y W H".
//
//   qvctl grid metrics COUNT CW CH SPACING MAXW
//       "columns N", "rows N", "content W H".
//   qvctl grid hit COUNT CW CH SPACING MAXW X Y
//       The cell index under the point, or "none".
//   qvctl grid buttons X Y W H [ACTION...]
//       "ACTION X Y W H" for each hover button of the cell rectangle with these actions enabled, in display order.
//   qvctl grid cell X Y W H [--hover ACTION...] [--thumb W H]
//       "icon", "title", "name", "area" rectangles (with --hover the cell is hovered and shows buttons for the
//       actions named, which shortens the title), then "box" (the fitted thumbnail) or, without --thumb, "box",
//       "large-icon" and "symbol SIZE".
//   qvctl grid fitted IW IH AX AY AW AH
//       The fitted rectangle.
//   qvctl grid host COUNT CW CH SPACING PADDING MAXW MAXH
//       "plain" or "scrolling", "size W H", "grid X Y W H" and, when scrolling, "scroll X Y W H".
// Counts run 0 ... 100,000, other numbers -1,000,000 ... 1,000,000. Bad input: a message and exit 2.

#include <cmath>
#include <optional>

#include "Commands.h"
#include "QuorvelleUI/GridMetrics.h"
#include "QuorvelleUI/ThumbnailCellLayout.h"
#include "QuorvelleUI/ThumbnailGridGeometry.h"
#include "QuorvelleUI/ThumbnailHostLayout.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::ui;

constexpr double kNumberBound = 1'000'000;
constexpr qsizetype kCountBound = 100'000;

std::optional<double> gridNumber(const QString& text)
{
    return finiteNumber(text, -kNumberBound, kNumberBound);
}

class Args {
public:
    explicit Args(QStringList args) : m_args(std::move(args)) {}

    bool has(qsizetype n) const { return m_pos + n <= m_args.size(); }
    bool done() const { return m_pos >= m_args.size(); }
    QString peek() const { return m_args.value(m_pos); }
    QString take() { return m_args.value(m_pos++); }

    std::optional<double> num()
    {
        if (!has(1))
            return std::nullopt;
        return gridNumber(take());
    }
    std::optional<qsizetype> count()
    {
        if (!has(1))
            return std::nullopt;
        bool ok = false;
        const qlonglong v = take().toLongLong(&ok);
        if (!ok || v < 0 || v > kCountBound)
            return std::nullopt;
        return qsizetype(v);
    }

private:
    QStringList m_args;
    qsizetype m_pos = 0;
};

QString num(double v)
{
    return QString::number(v, 'g', 15);
}

QString rect(const QRectF& r)
{
    return num(r.x()) + u' ' + num(r.y()) + u' ' + num(r.width()) + u' ' + num(r.height());
}

int gridFail(const QString& message)
{
    err(message);
    return 2;
}

std::optional<ThumbnailActionSet> actionSet(Args& a, bool untilOption)
{
    ThumbnailActionSet set;
    while (!a.done() && !(untilOption && a.peek().startsWith(QStringLiteral("--")))) {
        const QString name = a.take();
        const auto action = qv::enumFromString<ThumbnailAction>(name);
        if (!action) {
            err(QStringLiteral("qvctl grid: unknown action \"%1\"").arg(name));
            return std::nullopt;
        }
        set.insert(*action);
    }
    return set;
}

std::optional<QRectF> rectArgs(Args& a)
{
    const auto x = a.num(), y = a.num(), w = a.num(), h = a.num();
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

int metrics(Args a, bool hit)
{
    const auto count = a.count();
    const auto cw = a.num(), ch = a.num(), spacing = a.num(), maxWidth = a.num();
    if (!count || !cw || !ch || !spacing || !maxWidth)
        return gridFail(QStringLiteral("qvctl grid: bad number"));
    const GridMetrics m = GridMetrics::compute(*count, QSizeF(*cw, *ch), *spacing, *maxWidth);
    if (!hit) {
        if (!a.done())
            return gridFail(QStringLiteral("qvctl grid: too many arguments"));
        out(QStringLiteral("columns %1").arg(m.columns));
        out(QStringLiteral("rows %1").arg(m.rows));
        out(QStringLiteral("content ") + num(m.contentSize.width()) + u' ' + num(m.contentSize.height()));
        return 0;
    }
    const auto x = a.num(), y = a.num();
    if (!x || !y || !a.done())
        return gridFail(QStringLiteral("qvctl grid: bad point"));
    const auto index = ThumbnailGridGeometry::indexAt(m, *spacing, *count, QPointF(*x, *y));
    out(index ? QString::number(*index) : QStringLiteral("none"));
    return 0;
}

int buttons(Args a)
{
    const auto r = rectArgs(a);
    if (!r)
        return gridFail(QStringLiteral("qvctl grid: bad rectangle"));
    const auto set = actionSet(a, false);
    if (!set)
        return 2;
    for (const auto& b : ThumbnailGridGeometry::actionButtonRects(*r, *set))
        out(qv::rawString(b.action) + u' ' + rect(b.rect));
    return 0;
}

int cell(Args a)
{
    const auto r = rectArgs(a);
    if (!r)
        return gridFail(QStringLiteral("qvctl grid: bad rectangle"));
    std::optional<ThumbnailActionSet> hover;
    std::optional<QSizeF> thumb;
    while (!a.done()) {
        const QString option = a.take();
        if (option == QStringLiteral("--hover") && !hover) {
            hover = actionSet(a, true);
            if (!hover)
                return 2;
        } else if (option == QStringLiteral("--thumb") && !thumb) {
            const auto w = a.num(), h = a.num();
            if (!w || !h)
                return gridFail(QStringLiteral("qvctl grid: bad thumbnail size"));
            thumb = QSizeF(*w, *h);
        } else {
            return gridFail(QStringLiteral("qvctl grid: unexpected \"%1\"").arg(option));
        }
    }
    std::optional<qreal> firstButton;
    if (hover) {
        const auto rects = ThumbnailGridGeometry::actionButtonRects(*r, *hover);
        if (!rects.isEmpty())
            firstButton = rects.first().rect.x();
    }
    const ThumbnailCellLayout l = ThumbnailCellLayout::compute(*r, firstButton);
    out(QStringLiteral("icon ") + rect(l.icon));
    out(QStringLiteral("title ") + rect(l.title));
    out(QStringLiteral("name ") + rect(l.name));
    out(QStringLiteral("area ") + rect(l.area));
    if (thumb) {
        out(QStringLiteral("box ") + rect(ThumbnailCellLayout::fitted(*thumb, l.area)));
        return 0;
    }
    out(QStringLiteral("box ") + rect(l.area));
    if (l.area.width() > 0 && l.area.height() > 0) {
        const QRectF square = ThumbnailCellLayout::largeIcon(l.area);
        out(QStringLiteral("large-icon ") + rect(square));
        out(QStringLiteral("symbol ") + num(square.width() * ThumbnailCellLayout::largeSymbolFraction));
    }
    return 0;
}

int fitted(Args a)
{
    const auto iw = a.num(), ih = a.num();
    const auto area = rectArgs(a);
    if (!iw || !ih || !area || !a.done())
        return gridFail(QStringLiteral("qvctl grid: bad number"));
    out(rect(ThumbnailCellLayout::fitted(QSizeF(*iw, *ih), *area)));
    return 0;
}

int host(Args a)
{
    const auto count = a.count();
    const auto cw = a.num(), ch = a.num(), spacing = a.num(), padding = a.num(), maxW = a.num(), maxH = a.num();
    if (!count || !cw || !ch || !spacing || !padding || !maxW || !maxH || !a.done())
        return gridFail(QStringLiteral("qvctl grid: bad number"));
    const ThumbnailHostLayout l =
        ThumbnailHostLayout::compute(*count, QSizeF(*cw, *ch), *spacing, *padding, *maxW, *maxH);
    out(l.scrolls ? QStringLiteral("scrolling") : QStringLiteral("plain"));
    out(QStringLiteral("size ") + num(l.size.width()) + u' ' + num(l.size.height()));
    out(QStringLiteral("grid ") + rect(l.gridFrame));
    if (l.scrollFrame)
        out(QStringLiteral("scroll ") + rect(*l.scrollFrame));
    return 0;
}

const Verb kGridVerbs[] = {
    {"metrics", "COUNT CW CH SPACING MAXW   \"columns N\", \"rows N\", \"content W H\"",
     [](const QStringList& args) { return metrics(Args(args), false); }},
    {"hit", "COUNT CW CH SPACING MAXW X Y   the cell index under the point, or \"none\"",
     [](const QStringList& args) { return metrics(Args(args), true); }},
    {"buttons", "X Y W H [ACTION...]   \"ACTION X Y W H\" for each hover button, in display order",
     [](const QStringList& args) { return buttons(Args(args)); }},
    {"cell",
     "X Y W H [--hover ACTION...] [--thumb W H]   \"icon\", \"title\", \"name\", \"area\" rectangles, then "
     "\"box\" or \"box\", \"large-icon\" and \"symbol SIZE\"",
     [](const QStringList& args) { return cell(Args(args)); }},
    {"fitted", "IW IH AX AY AW AH   the fitted rectangle", [](const QStringList& args) { return fitted(Args(args)); }},
    {"host",
     "COUNT CW CH SPACING PADDING MAXW MAXH   \"plain\" or \"scrolling\", \"size W H\", \"grid X Y W H\" and "
     "\"scroll X Y W H\" when scrolling",
     [](const QStringList& args) { return host(Args(args)); }},
};

}  // namespace

Subcommand gridSubcommand()
{
    return {"grid", "the thumbnail grid's layout, hit tests, buttons, cell parts and scrolling host", {kGridVerbs}};
}

}  // namespace qvctl
