#include "Satellites/MiddleElidedLabel.h"

namespace qv::satellites {

MiddleElidedLabel::MiddleElidedLabel(const QString& identifier, const QString& text, QWidget* parent)
    : QLabel(parent), m_full(text)
{
    setObjectName(identifier);
    setAccessibleName(text);
    setToolTip(text);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(text);
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("xx…xx")), QLabel::minimumSizeHint().height());
}

QSize MiddleElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_full), QLabel::sizeHint().height());
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width());
    if (shown != text())
        setText(shown);
}

}  // namespace qv::satellites

#include "moc_MiddleElidedLabel.cpp"
