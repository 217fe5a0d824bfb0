#include "Satellites/NotesPaneRows.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Satellites/PaneStepper.h"

namespace qv::satellites::NotesPaneRows {

namespace PC = ui::PaneControls;

void labelled(QFormLayout& form, const QString& key, QWidget* field)
{
    auto* label = new QLabel(L::string(key), field->parentWidget());
    PC::identify(*label, key + QStringLiteral(".label"), label->text());
    label->setBuddy(field);
    form.addRow(label, field);
}

QWidget* withNote(QWidget* control, const QString& noteKey, QWidget* parent)
{
    auto* stack = new QWidget(parent);
    PC::identify(*stack, control->objectName() + QStringLiteral(".row"), control->accessibleName());
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    control->setParent(stack);
    column->addWidget(control, 0, Qt::AlignLeft);
    column->addWidget(PC::note(noteKey, L::string(noteKey), stack));
    return stack;
}

QWidget* steppedValue(const QString& key, const QString& valueText, double value, double minimum, double maximum,
                      std::function<void(double)> stepped, QWidget* parent)
{
    auto* row = new QWidget(parent);
    PC::identify(*row, key + QStringLiteral(".row"), L::string(key));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(valueText, row);
    PC::identify(*text, key + QStringLiteral(".value"), valueText);
    auto* stepper = new PaneStepper(value, minimum, maximum, 1.0, row);
    PC::identify(*stepper, key + QStringLiteral(".stepper"), L::string(key));
    stepper->setAccessibleDescription(valueText);
    QObject::connect(stepper, &PaneStepper::stepped, stepper, [stepped = std::move(stepped)](double next) {
        if (stepped)
            stepped(next);
    });
    line->addWidget(text);
    line->addWidget(stepper);
    line->addStretch(1);
    return row;
}

}  // namespace qv::satellites::NotesPaneRows
