#include "Satellites/PaneStepper.h"

#include <algorithm>
#include <cmath>

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include "QuorvelleUI/PaneControls.h"

namespace qv::satellites {

PaneStepper::PaneStepper(double value, double minimum, double maximum, double step, QWidget* parent)
    : QAbstractSpinBox(parent), m_value(value), m_minimum(minimum), m_maximum(maximum), m_step(step)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Only the arrows are a control; the value is the row's text.
    lineEdit()->setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::PaneControls::wheelOnlyWithFocus(*this);
}

void PaneStepper::stepBy(int steps)
{
    if (steps == 0 || !std::isfinite(m_value))
        return;
    const double next = std::clamp(m_value + steps * m_step, m_minimum, m_maximum);
    if (next == m_value)
        return;
    m_value = next;
    Q_EMIT stepped(next);
}

QAbstractSpinBox::StepEnabled PaneStepper::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (m_value < m_maximum)
        enabled |= StepUpEnabled;
    if (m_value > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

QSize PaneStepper::sizeHint() const
{
    // As wide as the arrows in their frame: any width more goes to the field beside them, which would show as an
    // empty box, the value being the row's text. The style's field grows with the width, the arrows do not.
    const QSize full = QAbstractSpinBox::sizeHint();
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    constexpr int probe = 200;
    option.rect = QRect(0, 0, probe, full.height());
    const QRect field = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    return QSize(std::max(probe - std::max(field.width(), 0), up.width()), full.height());
}

QSize PaneStepper::minimumSizeHint() const
{
    return sizeHint();
}

}  // namespace qv::satellites

#include "moc_PaneStepper.cpp"
