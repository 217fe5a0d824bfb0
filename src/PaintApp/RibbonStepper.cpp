#include "PaintApp/RibbonStepper.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace qv::paintapp {

RibbonStepper::RibbonStepper(QWidget* parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setFrame(false);
    // Only the arrows: the text part stays empty and takes no typing.
    lineEdit()->setReadOnly(true);
    lineEdit()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    setWrapping(false);
}

void RibbonStepper::stepBy(int steps)
{
    if (steps != 0)
        Q_EMIT stepped(steps);
}

QSize RibbonStepper::sizeHint() const
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    return {std::max(up.width(), 12) + 2, 22};
}

}  // namespace qv::paintapp

#include "moc_RibbonStepper.cpp"
