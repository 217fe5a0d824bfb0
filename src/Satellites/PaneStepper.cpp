#include "Satellites/PaneStepper.h"

#include <algorithm>
#include <cmath>

#include <QLineEdit>

namespace qv::satellites {

PaneStepper::PaneStepper(double value, double minimum, double maximum, double step, QWidget* parent)
    : QAbstractSpinBox(parent), m_value(value), m_minimum(minimum), m_maximum(maximum), m_step(step)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Only the arrows are a control; the value is the row's text.
    lineEdit()->setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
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
    // Wide enough for the arrows alone.
    const QSize full = QAbstractSpinBox::sizeHint();
    return QSize(fontMetrics().height() * 2 + 4, full.height());
}

QSize PaneStepper::minimumSizeHint() const
{
    return sizeHint();
}

}  // namespace qv::satellites

#include "moc_PaneStepper.cpp"
