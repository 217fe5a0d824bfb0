#pragma once

#include <QAbstractSpinBox>

namespace qv::paintapp {

/// Two arrows that only say which way: it holds no value of its own (it always reads 0) and reports each step.
class RibbonStepper final : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit RibbonStepper(QWidget* parent = nullptr);

    /// Always 0: every step is reported and forgotten.
    int value() const { return 0; }
    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    /// +1 up, -1 down (more for a held key that repeats).
    void stepped(int direction);

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

}  // namespace qv::paintapp
