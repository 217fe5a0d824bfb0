#include "ExplorerApp/DriveTileView.h"

#include <mutex>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include "ExplorerApp/ExplorerIcons.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::explorerapp {

namespace {

constexpr int kDriveBarHeight = 10;
constexpr int kDriveStackSpacing = 4;
constexpr int kDriveIconLeading = 10;
constexpr int kDriveStackLeading = 10;
constexpr int kDriveStackTrailing = 12;
/// The system red of the nearly-full bar.
constexpr QRgb kDriveNearlyFullRed = qRgb(0xFF, 0x3B, 0x30);

/// Tiles are buttons to assistive technologies.
QAccessibleInterface* driveTileAccessible(const QString& key, QObject* object)
{
    if (key == u"qv::explorerapp::DriveTileView" && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Button);
    return nullptr;
}

QColor driveTileSecondaryText(const QPalette& palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.55f);
    return c;
}

}  // namespace

DriveBarView::DriveBarView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("driveBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DriveBarView::setCapacity(std::optional<explorer::DriveCapacity> capacity)
{
    m_capacity = capacity;
    update();
}

QColor DriveBarView::fillColour(const explorer::DriveCapacity& capacity) const
{
    return explorer::DriveCapacityText::isNearlyFull(capacity) ? QColor(kDriveNearlyFullRed)
                                                               : palette().color(QPalette::Highlight);
}

void DriveBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const qreal radius = bounds.height() / 2;
    QPainterPath track;
    track.addRoundedRect(bounds, radius, radius);
    QColor trackColour = palette().color(QPalette::WindowText);
    trackColour.setAlphaF(0.1f);
    p.fillPath(track, trackColour);
    if (!m_capacity)
        return;
    p.save();
    p.setClipPath(track);
    const qreal used = explorer::DriveCapacityText::usedFraction(*m_capacity);
    p.fillRect(QRectF(bounds.left(), bounds.top(), used * bounds.width(), bounds.height()), fillColour(*m_capacity));
    p.restore();
    QColor separator = palette().color(QPalette::WindowText);
    separator.setAlphaF(0.2f);
    p.setPen(QPen(separator, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(track);
}

DriveTileView::DriveTileView(explorer::DriveItem item, QWidget* parent) : QWidget(parent), m_item(std::move(item))
{
    static std::once_flag factory;
    std::call_once(factory, [] { QAccessible::installFactory(driveTileAccessible); });
    setObjectName(QStringLiteral("driveTile"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_item.title);
    m_icon = image(m_item);
    m_bar = new DriveBarView(this);
    m_bar->setAccessibleName(m_item.title);
    m_bar->hide();
}

QIcon DriveTileView::image(const explorer::DriveItem& item)
{
    if (std::holds_alternative<explorer::DriveItem::Phone>(item.kind))
        return ui::SymbolImages::icon(QStringLiteral("smartphone"));
    return ExplorerIcons::shared().iconForFile(item.id).icon;
}

QFont DriveTileView::titleFont() const
{
    QFont f = font();
    f.setWeight(QFont::Medium);
    return f;
}

QFont DriveTileView::detailFont() const
{
    QFont f = font();
    f.setPointSizeF(std::max(1.0, f.pointSizeF() - 2));
    return f;
}

DriveTileView::Stack DriveTileView::stack() const
{
    const int left = kDriveIconLeading + iconSize + kDriveStackLeading;
    const int width = std::max(0, this->width() - left - kDriveStackTrailing);
    const int titleHeight = QFontMetrics(titleFont()).height();
    const int detailHeight = QFontMetrics(detailFont()).height();
    // Hidden parts leave the stack, as a stack view detaches them.
    int total = titleHeight;
    if (!m_bar->isHidden())
        total += kDriveStackSpacing + kDriveBarHeight;
    if (m_detailVisible)
        total += kDriveStackSpacing + detailHeight;
    int y = (height() - total) / 2;
    Stack s;
    s.title = QRect(left, y, width, titleHeight);
    y += titleHeight;
    if (!m_bar->isHidden()) {
        s.bar = QRect(left, y + kDriveStackSpacing, width, kDriveBarHeight);
        y += kDriveStackSpacing + kDriveBarHeight;
    }
    if (m_detailVisible)
        s.detail = QRect(left, y + kDriveStackSpacing, width, detailHeight);
    return s;
}

void DriveTileView::placeBar()
{
    const Stack s = stack();
    if (!s.bar.isNull())
        m_bar->setGeometry(s.bar);
}

void DriveTileView::showReading(const std::optional<DriveReading>& reading, const QLocale& locale, bool isSelected)
{
    m_selected = isSelected;
    bool barVisible = false;
    m_detailVisible = false;
    m_detail.clear();
    if (reading) {
        m_detailVisible = true;
        switch (reading->kind) {
        case DriveReading::Kind::known:
            barVisible = true;
            m_bar->setCapacity(reading->capacity);
            m_detail = explorer::DriveCapacityText::text(*reading->capacity, locale);
            break;
        case DriveReading::Kind::reading:
            barVisible = true;
            m_bar->setCapacity(std::nullopt);
            m_detail = L::string(QStringLiteral("explorer.drives.reading"));
            break;
        case DriveReading::Kind::unavailable:
            m_detail = L::string(QStringLiteral("explorer.drives.unavailable"));
            break;
        }
    }
    m_bar->setVisible(barVisible);
    placeBar();
    setAccessibleName(m_detail.isEmpty() ? m_item.title : m_item.title + QStringLiteral(", ") + m_detail);
    update();
}

void DriveTileView::resizeEvent(QResizeEvent*)
{
    placeBar();
}

void DriveTileView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QColor selection = palette().color(QPalette::Highlight);
        selection.setAlphaF(0.22f);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(background, selection);
    }
    if (!m_icon.isNull())
        m_icon.paint(&p, QRect(kDriveIconLeading, (height() - iconSize) / 2, iconSize, iconSize));
    const Stack s = stack();
    p.setFont(titleFont());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(s.title, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont()).elidedText(m_item.title, Qt::ElideMiddle, s.title.width()));
    if (m_detailVisible) {
        p.setFont(detailFont());
        p.setPen(driveTileSecondaryText(palette()));
        p.drawText(s.detail, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(detailFont()).elidedText(m_detail, Qt::ElideRight, s.detail.width()));
    }
}

}  // namespace qv::explorerapp

#include "moc_DriveTileView.cpp"
