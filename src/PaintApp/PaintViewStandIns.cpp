#include "PaintApp/PaintViewStandIns.h"

#include <algorithm>
#include <climits>

#include <QScrollBar>

#include "PaintApp/PaintDocument.h"

namespace qv::paintapp {

namespace {

void name(QWidget* widget, const char* objectName, const QString& accessible)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessible);
}

}  // namespace

QuickAccessBarStandIn::QuickAccessBarStandIn(QWidget* parent) : QWidget(parent)
{
    name(this, "paint.quickAccessBar", QStringLiteral("Quick access"));
}

void QuickAccessBarStandIn::apply(const paint::PaintCommandState& state,
                                  const std::optional<paint::QuickAccessBar::TextEditorState>& textEditor)
{
    m_state = state;
    m_textEditor = textEditor;
}

void QuickAccessBarStandIn::applyLanguage(const ShortcutPolicy& policy)
{
    m_policy = policy;
    Q_EMIT relabelled();
}

StatusBarStandIn::StatusBarStandIn(QWidget* parent) : QWidget(parent)
{
    name(this, "paint.statusBar", QStringLiteral("Status bar"));
}

void StatusBarStandIn::setImageSize(qint64 width, qint64 height)
{
    // Canvas sides are bounded by the image limits, far inside int.
    m_imageSize = QSize(int(std::clamp<qint64>(width, 0, INT_MAX)), int(std::clamp<qint64>(height, 0, INT_MAX)));
}

RulerViewStandIn::RulerViewStandIn(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    if (orientation == Qt::Horizontal)
        name(this, "paint.horizontalRuler", QStringLiteral("Horizontal ruler"));
    else
        name(this, "paint.verticalRuler", QStringLiteral("Vertical ruler"));
}

void RulerViewStandIn::setUnit(paint::LengthUnit unit)
{
    m_unit = unit;
    Q_EMIT settingWritten(QStringLiteral("unit"));
}

PaintScrollViewStandIn::PaintScrollViewStandIn(QWidget* parent) : QScrollArea(parent)
{
    name(this, "paint.scrollView", QStringLiteral("Canvas scroll view"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PaintScrollViewStandIn::setRulers(RulerViewStandIn* horizontal, RulerViewStandIn* vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    setRulersVisible(m_rulersVisible);
}

void PaintScrollViewStandIn::setRulersVisible(bool visible)
{
    m_rulersVisible = visible;
    for (RulerViewStandIn* ruler : {m_horizontal, m_vertical}) {
        if (ruler)
            ruler->setVisible(visible);
    }
}

QPointF PaintScrollViewStandIn::visibleOrigin() const
{
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

}  // namespace qv::paintapp
