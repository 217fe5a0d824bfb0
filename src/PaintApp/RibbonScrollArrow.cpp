#include "PaintApp/RibbonScrollArrow.h"

#include <algorithm>

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "PaintApp/PaintGlyph.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using qv::ui::SystemColor;
using qv::ui::SystemPalette;

namespace {

constexpr double tolerance = 0.5;

}  // namespace

RibbonScrollArrow::RibbonScrollArrow(Direction direction, QWidget* parent) : QToolButton(parent), m_direction(direction)
{
    setObjectName(direction == Direction::left ? QStringLiteral("ribbon.scrollLeft")
                                               : QStringLiteral("ribbon.scrollRight"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(11, 11));
    applyLanguage();
}

void RibbonScrollArrow::showEvent(QShowEvent* event)
{
    // Made when first shown: most windows are wide enough never to show the arrows, and the symbol's lookup in
    // the icon theme is the first of the process, which reads the theme's folders.
    if (!m_hasIcon) {
        m_hasIcon = true;
        const QString symbol =
            m_direction == Direction::left ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right");
        if (const std::optional<Glyph> glyph = PaintGlyph::symbol(symbol, 11))
            setIcon(glyph->icon());
    }
    QToolButton::showEvent(event);
}

void RibbonScrollArrow::applyLanguage()
{
    const QString title = L::string(m_direction == Direction::left ? QStringLiteral("paint.ribbon.scrollLeft")
                                                                   : QStringLiteral("paint.ribbon.scrollRight"));
    setAccessibleName(title);
    setRerurToolTip(this, title);
}

RibbonScrollArrow::Visibility RibbonScrollArrow::visibility(bool bodyHidden, double bodyWidth, double clipX,
                                                            double clipWidth)
{
    if (bodyHidden || !(bodyWidth > clipWidth + tolerance))
        return {};
    return {clipX > tolerance, clipX + clipWidth < bodyWidth - tolerance};
}

double RibbonScrollArrow::target(Direction direction, double clipX, double clipWidth, double bodyWidth,
                                 const QList<double>& groupLefts)
{
    double to = 0;
    if (direction == Direction::right) {
        const auto next =
            std::ranges::find_if(groupLefts, [&](double left) { return left > clipX + groupInset + tolerance; });
        to = next != groupLefts.end() ? *next - groupInset : bodyWidth - clipWidth;
    } else {
        for (auto it = groupLefts.rbegin(); it != groupLefts.rend(); ++it) {
            if (*it < clipX + groupInset - tolerance) {
                to = std::max(*it - groupInset, 0.0);
                break;
            }
        }
    }
    return std::clamp(to, 0.0, std::max(bodyWidth - clipWidth, 0.0));
}

void RibbonScrollArrow::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.fillRect(rect(), SystemPalette::color(SystemColor::controlBackground));
    // The line faces the body.
    const int x = m_direction == Direction::right ? 0 : width() - 1;
    painter.fillRect(QRect(x, 0, 1, height()), SystemPalette::color(SystemColor::separator));
    if (icon().isNull())
        return;
    const QIcon::Mode mode = isEnabled() ? (isDown() ? QIcon::Selected : QIcon::Normal) : QIcon::Disabled;
    const QRect box(QPoint(), iconSize());
    icon().paint(&painter, QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, box.size(), rect()), Qt::AlignCenter,
                 mode);
}

}  // namespace qv::paintapp

#include "moc_RibbonScrollArrow.cpp"
