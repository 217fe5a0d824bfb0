#pragma once

#include <QAbstractSpinBox>

namespace qv::satellites {

/// A stepper without text of its own (the row shows the value beside it): each step moves the unrounded value by
/// `step` and stays within the range, so 12.5 steps to 13.5 and 71.5 to 72. Reports only the user's steps.
class PaneStepper final : public QAbstractSpinBox {
    Q_OBJECT
public:
    PaneStepper(double value, double minimum, double maximum, double step, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void stepBy(int steps) override;

Q_SIGNALS:
    /// The value a step led to.
    void stepped(double value);

protected:
    StepEnabled stepEnabled() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    double m_value;
    double m_minimum;
    double m_maximum;
    double m_step;
};

}  // namespace qv::satellites
